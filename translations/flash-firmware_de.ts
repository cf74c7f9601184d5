<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>Texts</name>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port. A transfer goes on to its end when the terminal the program was started
from is closed (SIGHUP); only Stop, Exit or SIGTERM end it early.</source>
        <translation>Schreibt ein neues Firmware-Abbild über USB oder eine serielle Schnittstelle
in den Flash-Speicher eines Plotters. Eine Übertragung läuft bis zu ihrem Ende
weiter, wenn das Terminal geschlossen wird, aus dem das Programm gestartet
wurde (SIGHUP); nur Stopp, Beenden oder SIGTERM beenden sie vorzeitig.</translation>
    </message>
    <message>
        <source>Shows the program's name and version.</source>
        <translation>Zeigt Namen und Version des Programms.</translation>
    </message>
    <message>
        <source>flash-firmware is a window program and needs a graphical session (DISPLAY or WAYLAND_DISPLAY); without one, try it on a virtual display: xvfb-run -a flash-firmware</source>
        <translation>flash-firmware ist ein Fensterprogramm und braucht eine grafische Sitzung (DISPLAY oder WAYLAND_DISPLAY); ohne eine solche versuchen Sie es auf einer virtuellen Anzeige: xvfb-run -a flash-firmware</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Senden</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>S&amp;topp</translation>
    </message>
    <message>
        <source>Select &amp;file</source>
        <translation>Da&amp;tei…</translation>
    </message>
    <message>
        <source>Select a file and send now!</source>
        <translation>Wählen Sie eine Datei und senden Sie jetzt!</translation>
    </message>
    <message>
        <source>Select Ports</source>
        <translation>Anschluss wählen</translation>
    </message>
    <message>
        <source>USB Port</source>
        <translation>USB-Anschluss</translation>
    </message>
    <message>
        <source>Serial Port:</source>
        <translation>Seriell:</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Firmware-Datei</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Meldungen</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Fortschritt der Übertragung</translation>
    </message>
    <message>
        <source>%1 new: %2</source>
        <translation>%1 neu: %2</translation>
    </message>
    <message>
        <source>Shows all messages (Ctrl+M)</source>
        <translation>Zeigt alle Meldungen (Strg+M)</translation>
    </message>
    <message>
        <source>Messages - Quivex - Flash Firmware</source>
        <translation>Meldungen - Quivex - Flash Firmware</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Schließen</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>&amp;Select file</source>
        <translation>Datei &amp;wählen</translation>
    </message>
    <message>
        <source>&amp;Setting</source>
        <translation>&amp;Einstellungen</translation>
    </message>
    <message>
        <source>&amp;Scan new COM Ports</source>
        <translation>Neue COM-Anschlüsse &amp;suchen</translation>
    </message>
    <message>
        <source>&amp;Serial Port Settings</source>
        <translation>Einstellungen des &amp;seriellen Anschlusses</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>Ü&amp;ber</translation>
    </message>
    <message>
        <source>Using USB Port</source>
        <translation>USB-Anschluss wird verwendet</translation>
    </message>
    <message>
        <source>Please select a COM Port!</source>
        <translation>Bitte wählen Sie einen COM-Anschluss!</translation>
    </message>
    <message>
        <source>Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS</source>
        <translation>Serieller Anschluss %1 wird verwendet, 19200 bit/s, Datenbits: 8, Stoppbits: 2, RTS/CTS</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but you may not open it: add your user to the group "%3" that owns it (sudo usermod -aG %3 $USER), then log in again.</source>
        <translation>%1 (%2) ist vorhanden, aber Sie dürfen ihn nicht öffnen: Fügen Sie Ihren Benutzer der Gruppe „%3“ hinzu, der er gehört (sudo usermod -aG %3 $USER), und melden Sie sich dann neu an.</translation>
    </message>
    <message>
        <source>%1 (%2) is in use by another program.</source>
        <translation>%1 (%2) wird von einem anderen Programm verwendet.</translation>
    </message>
    <message>
        <source>%1 (linked as %2)</source>
        <translation>%1 (verknüpft als %2)</translation>
    </message>
    <message>
        <source>Maker: %1</source>
        <translation>Hersteller: %1</translation>
    </message>
    <message>
        <source>Serial number: %1</source>
        <translation>Seriennummer: %1</translation>
    </message>
    <message>
        <source>USB path: %1</source>
        <translation>USB-Pfad: %1</translation>
    </message>
    <message>
        <source>COMn is /dev/comN when that exists (an explicit link always wins). Otherwise COM1 to COM4 are the built-in ports /dev/ttyS0 to /dev/ttyS3, and COM5 to COM9 are the USB and ACM serial adapters (/dev/ttyUSB*, /dev/ttyACM*) in the order of their /dev/serial/by-path names, or else of their names (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). A device that a /dev/comN link points to gets no second number.</source>
        <translation>COMn ist /dev/comN, wenn es das gibt (eine ausdrückliche Verknüpfung hat immer Vorrang). Sonst sind COM1 bis COM4 die eingebauten Anschlüsse /dev/ttyS0 bis /dev/ttyS3, und COM5 bis COM9 sind die USB- und ACM-Seriell-Adapter (/dev/ttyUSB*, /dev/ttyACM*) in der Reihenfolge ihrer Namen unter /dev/serial/by-path, andernfalls ihrer Namen (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). Ein Gerät, auf das eine Verknüpfung /dev/comN zeigt, erhält keine zweite Nummer.</translation>
    </message>
    <message>
        <source>Please select a COM Port first!</source>
        <translation>Bitte wählen Sie zuerst einen COM-Anschluss!</translation>
    </message>
    <message>
        <source>Aborted by User!</source>
        <translation>Vom Benutzer abgebrochen!</translation>
    </message>
    <message>
        <source>USB Error! Please check the USB cable again!</source>
        <translation>USB-Fehler! Bitte prüfen Sie das USB-Kabel!</translation>
    </message>
    <message>
        <source>Do not TURN OFF the machine now!</source>
        <translation>Schalten Sie die Maschine jetzt NICHT AUS!</translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Senden</translation>
    </message>
    <message>
        <source>Flash memory is programming! Please wait</source>
        <translation>Der Flash-Speicher wird programmiert! Bitte warten</translation>
    </message>
    <message>
        <source>The firmware file "%1" cannot be read: %2.</source>
        <translation>Die Firmware-Datei „%1“ kann nicht gelesen werden: %2.</translation>
    </message>
    <message>
        <source>The transfer stopped after %1 of %2 bytes: the machine does not have the whole firmware. Check the connection and send the file again.</source>
        <translation>Die Übertragung brach nach %1 von %2 Bytes ab: Die Maschine hat nicht die ganze Firmware. Prüfen Sie die Verbindung und senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>Transfer failed after %1 of %2 bytes!</source>
        <translation>Übertragung nach %1 von %2 Bytes fehlgeschlagen!</translation>
    </message>
    <message>
        <source>The firmware file "%1" changed while it was sent: %2 bytes were sent, the check found %3. Send the file again.</source>
        <translation>Die Firmware-Datei „%1“ hat sich während des Sendens geändert: %2 Bytes wurden gesendet, die Prüfung fand %3. Senden Sie die Datei erneut.</translation>
    </message>
    <message>
        <source>it changed since it was checked (rewritten, grown, shrunk or replaced)</source>
        <translation>sie hat sich seit der Prüfung geändert (neu geschrieben, gewachsen, geschrumpft oder ersetzt)</translation>
    </message>
    <message>
        <source>The firmware file changed while it was sent!</source>
        <translation>Die Firmware-Datei hat sich während des Sendens geändert!</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file changed since it was checked.</source>
        <translation>Es wurde nichts gesendet: Die Firmware-Datei hat sich seit der Prüfung geändert.</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file cannot be read.</source>
        <translation>Es wurde nichts gesendet: Die Firmware-Datei kann nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 took no data for %2 seconds while %3 bytes waited: the port, or the adapter or cable behind it, does not pass data on.</source>
        <translation>%1 hat %2 Sekunden lang keine Daten angenommen, während %3 Bytes warteten: Der Anschluss oder der Adapter bzw. das Kabel dahinter gibt keine Daten weiter.</translation>
    </message>
    <message>
        <source>the port was closed</source>
        <translation>der Anschluss wurde geschlossen</translation>
    </message>
    <message>
        <source>%1 could not be opened! Nothing was sent.</source>
        <translation>%1 konnte nicht geöffnet werden! Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used (%2). The machine's USB driver library (FTDI D2XX) must be installed to send over USB, or on Linux libftdi (Debian package libftdi1-2).</source>
        <translation>Die USB-Treiberbibliothek %1 kann nicht verwendet werden (%2). Zum Senden über USB muss die USB-Treiberbibliothek der Maschine (FTDI D2XX) installiert sein, unter Linux alternativ libftdi (Debian-Paket libftdi1-2).</translation>
    </message>
    <message>
        <source>USB driver library missing! Nothing was sent.</source>
        <translation>USB-Treiberbibliothek fehlt! Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>No FTDI USB device was found (%1). Is the machine connected by its USB cable and switched on?</source>
        <translation>Es wurde kein FTDI-USB-Gerät gefunden (%1). Ist die Maschine über ihr USB-Kabel angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>%1 is in use by another program (%2). Close the program that holds it and try again.</source>
        <translation>%1 wird von einem anderen Programm verwendet (%2). Schließen Sie das Programm, das es belegt, und versuchen Sie es erneut.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again.</source>
        <translation>Zugriff verweigert auf %1 (%2). Geben Sie dem Benutzer Zugriff mit der udev-Regel
%3
(das Paket des Programms installiert sie als /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; sonst legen Sie sie in eine Datei unter /etc/udev/rules.d/), führen Sie dann „sudo udevadm control --reload &amp;&amp; sudo udevadm trigger“ aus oder stecken Sie die Maschine neu ein.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again, or make the user a member of the group "%4", which owns the device, and log in again.</source>
        <translation>Zugriff verweigert auf %1 (%2). Geben Sie dem Benutzer Zugriff mit der udev-Regel
%3
(das Paket des Programms installiert sie als /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; sonst legen Sie sie in eine Datei unter /etc/udev/rules.d/), führen Sie dann „sudo udevadm control --reload &amp;&amp; sudo udevadm trigger“ aus oder stecken Sie die Maschine neu ein, oder machen Sie den Benutzer zum Mitglied der Gruppe „%4“, der das Gerät gehört, und melden Sie sich neu an.</translation>
    </message>
    <message>
        <source>The machine's USB chip (%1) is held by the kernel's serial driver ftdi_sio%2, and FTDI's D2XX library cannot open it while that driver holds it.</source>
        <translation>Der USB-Chip der Maschine (%1) ist vom seriellen Treiber ftdi_sio des Kernels belegt%2, und FTDIs D2XX-Bibliothek kann ihn nicht öffnen, solange dieser Treiber ihn belegt.</translation>
    </message>
    <message>
        <source>FTDI's D2XX library cannot open a USB chip while the kernel's serial driver ftdi_sio holds it, and with %1 FTDI USB devices attached (%2) it is not known which one is the machine, so none is taken from that driver. Unplug the other FTDI devices and send again.</source>
        <translation>FTDIs D2XX-Bibliothek kann keinen USB-Chip öffnen, solange der serielle Treiber ftdi_sio des Kernels ihn belegt, und bei %1 angeschlossenen FTDI-USB-Geräten (%2) ist nicht bekannt, welches die Maschine ist; daher wird diesem Treiber keines abgenommen. Ziehen Sie die anderen FTDI-Geräte ab und senden Sie erneut.</translation>
    </message>
    <message>
        <source>libftdi, which takes the chip over from that driver, cannot be used (%1). Install it (Debian package libftdi1-2) and send again, or unload the driver with "sudo rmmod ftdi_sio" and send again.</source>
        <translation>libftdi, das den Chip von diesem Treiber übernimmt, kann nicht verwendet werden (%1). Installieren Sie es (Debian-Paket libftdi1-2) und senden Sie erneut, oder entladen Sie den Treiber mit „sudo rmmod ftdi_sio“ und senden Sie erneut.</translation>
    </message>
    <message>
        <source>libftdi could not take it over either: %1</source>
        <translation>Auch libftdi konnte ihn nicht übernehmen: %1</translation>
    </message>
    <message>
        <source>The USB device could not be opened (%1).</source>
        <translation>Das USB-Gerät konnte nicht geöffnet werden (%1).</translation>
    </message>
    <message>
        <source>The USB device was opened but could not be set up (%1).</source>
        <translation>Das USB-Gerät wurde geöffnet, konnte aber nicht eingerichtet werden (%1).</translation>
    </message>
    <message>
        <source>The machine kept sending data that nothing reads.</source>
        <translation>Die Maschine sendete fortwährend Daten, die niemand liest.</translation>
    </message>
    <message>
        <source>The machine took only %1 of %2 bytes of a chunk.</source>
        <translation>Die Maschine nahm nur %1 von %2 Bytes eines Blocks an.</translation>
    </message>
    <message>
        <source>No firmware file is selected.</source>
        <translation>Es ist keine Firmware-Datei gewählt.</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>die Datei ist leer</translation>
    </message>
    <message>
        <source>it changed while it was read (is it still being written?); try again when it is complete</source>
        <translation>sie hat sich beim Lesen geändert (wird sie noch geschrieben?); versuchen Sie es erneut, wenn sie vollständig ist</translation>
    </message>
    <message>
        <source>it is %1, not a regular file; only a regular file can be sent</source>
        <translation>es ist %1, keine gewöhnliche Datei; nur eine gewöhnliche Datei kann gesendet werden</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>ein Ordner</translation>
    </message>
    <message>
        <source>a named pipe (FIFO)</source>
        <translation>eine benannte Pipe (FIFO)</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>ein zeichenorientiertes Gerät</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>ein blockorientiertes Gerät</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>ein Socket</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>eine Sonderdatei</translation>
    </message>
    <message>
        <source>A firmware update is running. Cutting it off now can leave the machine without working firmware.</source>
        <translation>Eine Firmware-Aktualisierung läuft. Ein Abbruch jetzt kann die Maschine ohne funktionierende Firmware zurücklassen.</translation>
    </message>
    <message>
        <source>Error - Rirozidoriviv</source>
        <translation>Fehler - Rirozidoriviv</translation>
    </message>
    <message>
        <source>QVX firmware file is incorrect! Please select another one.</source>
        <translation>Die QVX-Firmware-Datei ist nicht korrekt! Bitte wählen Sie eine andere.</translation>
    </message>
    <message>
        <source>RirozIdoriviv - version 1.01</source>
        <translation>RirozIdoriviv - Version 1.01</translation>
    </message>
    <message>
        <source>Written by the Flash Firmware team</source>
        <translation>Geschrieben vom Flash-Firmware-Team</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Rirozidoriviv - COM Port Settings</source>
        <translation>Rirozidoriviv - Einstellungen des COM-Anschlusses</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>Seriennummer %1</translation>
    </message>
    <message>
        <source>%1 was plugged in.</source>
        <translation>%1 wurde eingesteckt.</translation>
    </message>
    <message>
        <source>%1 was unplugged.</source>
        <translation>%1 wurde abgezogen.</translation>
    </message>
    <message>
        <source>ModemManager is running and probes new serial adapters such as %1 with modem commands, holding the port meanwhile. Keep it away from the adapter with the udev rule ENV{ID_MM_DEVICE_IGNORE}="1" (the program's package sets it for the machine's FTDI chip 0403:6001), or stop it with "sudo systemctl stop ModemManager" if no modem is used.</source>
        <translation>ModemManager läuft und prüft neue serielle Adapter wie %1 mit Modembefehlen, wobei er den Anschluss so lange belegt. Halten Sie ihn mit der udev-Regel ENV{ID_MM_DEVICE_IGNORE}="1" vom Adapter fern (das Paket des Programms setzt sie für den FTDI-Chip 0403:6001 der Maschine), oder beenden Sie ihn mit „sudo systemctl stop ModemManager“, wenn kein Modem verwendet wird.</translation>
    </message>
    <message>
        <source>BRLTTY is running, and its udev rules take adapters of the kind %1 (USB %2) for braille displays, which makes the port vanish. If no braille display is used: "sudo systemctl mask brltty-udev.service brltty.service" (or remove the brltty package), then plug the adapter in again.</source>
        <translation>BRLTTY läuft, und seine udev-Regeln halten Adapter der Art %1 (USB %2) für Braillezeilen, wodurch der Anschluss verschwindet. Wenn keine Braillezeile verwendet wird: „sudo systemctl mask brltty-udev.service brltty.service“ (oder das Paket brltty entfernen), dann den Adapter neu einstecken.</translation>
    </message>
    <message>
        <source>You were added to the group "%1" after this login session started: log out and in again.</source>
        <translation>Sie wurden der Gruppe „%1“ hinzugefügt, nachdem diese Sitzung begann: Melden Sie sich ab und wieder an.</translation>
    </message>
    <message>
        <source>the port is in use by process %1, which now runs %2, though the lock file %3 names %4; if %4 has ended, delete the lock file</source>
        <translation>der Anschluss wird von Prozess %1 verwendet, der jetzt %2 ausführt, obwohl die Sperrdatei %3 %4 nennt; wenn %4 beendet ist, löschen Sie die Sperrdatei</translation>
    </message>
    <message>
        <source>%1 is held by %2 (process %3).</source>
        <translation>%1 ist von %2 belegt (Prozess %3).</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>einem anderen Programm</translation>
    </message>
    <message>
        <source>The session bus at %1 does not answer in time; the window starts without accessibility.</source>
        <translation>Der Sitzungsbus unter %1 antwortet nicht rechtzeitig; das Fenster startet ohne Barrierefreiheit.</translation>
    </message>
    <message>
        <source>Asking the USB device for its status failed (%1).</source>
        <translation>Die Abfrage des Status beim USB-Gerät ist fehlgeschlagen (%1).</translation>
    </message>
    <message>
        <source>Writing %1 bytes to the USB device failed (%2).</source>
        <translation>Das Schreiben von %1 Bytes auf das USB-Gerät ist fehlgeschlagen (%2).</translation>
    </message>
    <message>
        <source>Earlier, when the transfer began: %1 Sending went on all the same.</source>
        <translation>Zuvor, als die Übertragung begann: %1 Das Senden ging trotzdem weiter.</translation>
    </message>
    <message>
        <source>FTDI chip</source>
        <translation>FTDI-Chip</translation>
    </message>
    <message>
        <source>, serial number %1</source>
        <translation>, Seriennummer %1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(keine)</translation>
    </message>
    <message>
        <source>, USB path %1</source>
        <translation>, USB-Pfad %1</translation>
    </message>
    <message>
        <source>QVX - Flash Firmware - USB Port</source>
        <translation>QVX - Flash Firmware - USB-Anschluss</translation>
    </message>
    <message>
        <source>Several FTDI USB chips are attached. Which one is the machine? The firmware goes only to the chip chosen here.</source>
        <translation>Mehrere FTDI-USB-Chips sind angeschlossen. Welcher ist die Maschine? Die Firmware geht nur an den hier gewählten Chip.</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips are attached, and it is not known which one is the machine, so nothing was sent. Name the machine's chip by its serial number with --port usb:SERIAL, or by its USB path with --port usb@PATH, as listed here:
%2</source>
        <translation>%1 FTDI-USB-Chips sind angeschlossen, und es ist nicht bekannt, welcher die Maschine ist; daher wurde nichts gesendet. Nennen Sie den Chip der Maschine mit --port usb:SERIAL nach seiner Seriennummer oder mit --port usb@PATH nach seinem USB-Pfad, wie hier aufgeführt:
%2</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips carry the serial number %2, so it does not tell which one is the machine, and nothing was sent. Name the machine's chip by its USB path with --port usb@PATH:
%3</source>
        <translation>%1 FTDI-USB-Chips tragen die Seriennummer %2, daher sagt sie nicht, welcher die Maschine ist, und es wurde nichts gesendet. Nennen Sie den Chip der Maschine mit --port usb@PATH nach seinem USB-Pfad:
%3</translation>
    </message>
    <message>
        <source>No FTDI USB chip is plugged in at USB path %1. Is the machine connected there by its USB cable and switched on?</source>
        <translation>Am USB-Pfad %1 ist kein FTDI-USB-Chip eingesteckt. Ist die Maschine dort über ihr USB-Kabel angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>The FTDI USB chip at USB path %1 cannot be opened by its place: the driver library names places only up to bus and port 15.</source>
        <translation>Der FTDI-USB-Chip am USB-Pfad %1 kann nicht über seinen Platz geöffnet werden: Die Treiberbibliothek benennt Plätze nur bis Bus und Anschluss 15.</translation>
    </message>
    <message>
        <source>No FTDI USB chip with the serial number %1 is attached (%2). Is the machine connected by its USB cable and switched on?</source>
        <translation>Es ist kein FTDI-USB-Chip mit der Seriennummer %1 angeschlossen (%2). Ist die Maschine über ihr USB-Kabel angeschlossen und eingeschaltet?</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot open a chip by its serial number or its place (it lacks FT_OpenEx). Unplug the other FTDI USB chips and send again without naming one.</source>
        <translation>Die USB-Treiberbibliothek %1 kann einen Chip nicht über seine Seriennummer oder seinen Platz öffnen (ihr fehlt FT_OpenEx). Ziehen Sie die anderen FTDI-USB-Chips ab und senden Sie erneut, ohne einen zu nennen.</translation>
    </message>
    <message>
        <source>The chip chosen has neither a serial number of its own nor a known USB path, so it cannot be told from the others. Unplug the other FTDI USB chips and send again.</source>
        <translation>Der gewählte Chip hat weder eine eigene Seriennummer noch einen bekannten USB-Pfad und lässt sich daher nicht von den anderen unterscheiden. Ziehen Sie die anderen FTDI-USB-Chips ab und senden Sie erneut.</translation>
    </message>
    <message>
        <source>The FTDI USB chip chosen before is no longer attached. Which one is the machine now?</source>
        <translation>Der zuvor gewählte FTDI-USB-Chip ist nicht mehr angeschlossen. Welcher ist jetzt die Maschine?</translation>
    </message>
    <message>
        <source>%1 cannot be loaded: %2</source>
        <translation>%1 kann nicht geladen werden: %2</translation>
    </message>
    <message>
        <source>%1 lacks %2</source>
        <translation>%1 fehlt %2</translation>
    </message>
    <message>
        <source>SHA-256: %1</source>
        <translation>SHA-256: %1</translation>
    </message>
    <message>
        <source>The SHA-256 of %1 is
%2
but %3 gives
%4
This is not the image that was published.</source>
        <translation>Die SHA-256 von %1 ist
%2
aber %3 nennt
%4
Dies ist nicht das veröffentlichte Abbild.</translation>
    </message>
    <message>
        <source>The SHA-256 matches %1.</source>
        <translation>Die SHA-256 stimmt mit %1 überein.</translation>
    </message>
    <message>
        <source>The checksum file %1 cannot be used: %2</source>
        <translation>Die Prüfsummendatei %1 kann nicht verwendet werden: %2</translation>
    </message>
    <message>
        <source>line %1 is not a SHA-256 line ("HASH  NAME", "SHA256 (NAME) = HASH" or the hash alone)</source>
        <translation>Zeile %1 ist keine SHA-256-Zeile („HASH  NAME“, „SHA256 (NAME) = HASH“ oder nur der Hash)</translation>
    </message>
    <message>
        <source>it holds no checksum</source>
        <translation>sie enthält keine Prüfsumme</translation>
    </message>
    <message>
        <source>it is far too large for a checksum file</source>
        <translation>sie ist viel zu groß für eine Prüfsummendatei</translation>
    </message>
    <message>
        <source>it has no line for %1</source>
        <translation>sie hat keine Zeile für %1</translation>
    </message>
    <message>
        <source>it is for %1, not for %2</source>
        <translation>sie gilt für %1, nicht für %2</translation>
    </message>
    <message>
        <source>it is a link to %1, which cannot be reached: %2</source>
        <translation>sie ist eine Verknüpfung auf %1, das nicht erreichbar ist: %2</translation>
    </message>
    <message>
        <source>Send it anyway?</source>
        <translation>Trotzdem senden?</translation>
    </message>
    <message>
        <source>The SHA-256 of %1 is still being computed, to compare it with the checksum file beside it. Press Send again in a moment.</source>
        <translation>Die SHA-256 von %1 wird noch berechnet, um sie mit der Prüfsummendatei daneben zu vergleichen. Drücken Sie gleich noch einmal auf Senden.</translation>
    </message>
    <message>
        <source>The firmware file to choose at the start.</source>
        <translation>Die beim Start zu wählende Firmware-Datei.</translation>
    </message>
    <message>
        <source>one firmware file at a time</source>
        <translation>jeweils nur eine Firmware-Datei</translation>
    </message>
    <message>
        <source>Flash History...</source>
        <translation>Flash-Verlauf...</translation>
    </message>
    <message>
        <source>Flash History</source>
        <translation>Flash-Verlauf</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ordner öffnen</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written (%2); flashing goes on without it.</source>
        <translation>Der Flash-Verlauf %1 kann nicht geschrieben werden (%2); das Flashen geht ohne ihn weiter.</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Wann</translation>
    </message>
    <message>
        <source>Ending</source>
        <translation>Ausgang</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Anschluss</translation>
    </message>
    <message>
        <source>Machine serial</source>
        <translation>Seriennummer</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Dateiname</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Sekunden</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programm</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Gerät</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Abgeschlossen</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fehlgeschlagen</translation>
    </message>
    <message>
        <source>Filter by file, port, ending or serial number</source>
        <translation>Nach Datei, Anschluss, Ausgang oder Seriennummer filtern</translation>
    </message>
    <message>
        <source>Reading the flash history...</source>
        <translation>Flash-Verlauf wird gelesen...</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 von %2 Bytes</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>der Ordner %1 kann nicht angelegt werden: %2</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is not followed</source>
        <translation>er ist eine symbolische Verknüpfung, der nicht gefolgt wird</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>er ist keine gewöhnliche Datei</translation>
    </message>
    <message>
        <source>it belongs to another user (user id %1)</source>
        <translation>er gehört einem anderen Benutzer (Benutzerkennung %1)</translation>
    </message>
    <message>
        <source>the disk did not take the row within %1 seconds</source>
        <translation>der Datenträger nahm die Zeile nicht innerhalb von %1 Sekunden an</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read: %2</source>
        <translation>Der Flash-Verlauf %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>No transfer has been recorded yet in %1.</source>
        <translation>In %1 ist noch keine Übertragung verzeichnet.</translation>
    </message>
    <message>
        <source>The program ended during the transfer.</source>
        <translation>Das Programm endete während der Übertragung.</translation>
    </message>
    <message>
        <source>The program ended during the programming wait; the machine had the whole image.</source>
        <translation>Das Programm endete während der Wartezeit der Programmierung; die Maschine hatte das ganze Abbild.</translation>
    </message>
    <message>
        <source>The file name is longer than %1 characters:
%2</source>
        <translation>Der Dateiname ist länger als %1 Zeichen:
%2</translation>
    </message>
    <message>
        <source>where the machine is attached; repeat it to flash the image into several machines at once (default: the ports in FLASH_FIRMWARE_PORT, separated by commas, else usb)</source>
        <translation>wo die Maschine angeschlossen ist; mehrfach angegeben, wird das Abbild in mehrere Maschinen zugleich geschrieben (Vorgabe: die Anschlüsse in FLASH_FIRMWARE_PORT, durch Kommas getrennt, sonst usb)</translation>
    </message>
    <message>
        <source>the FTDI USB chip with that serial number, needed when several are attached (--list-ports shows them)</source>
        <translation>der FTDI-USB-Chip mit dieser Seriennummer, nötig, wenn mehrere angeschlossen sind (--list-ports zeigt sie)</translation>
    </message>
    <message>
        <source>the FTDI USB chip plugged in at that USB path, as usb@1-1.2: for chips whose serial number is missing or shared (--list-ports names them so)</source>
        <translation>der FTDI-USB-Chip an diesem USB-Pfad, etwa usb@1-1.2: für Chips ohne oder mit gemeinsamer Seriennummer (--list-ports nennt sie so)</translation>
    </message>
    <message>
        <source>the serial device at PATH, as /dev/ttyUSB0 or a stable /dev/serial/by-id/... link (--list-ports shows them); a path that is not a character device is a usage error</source>
        <translation>das serielle Gerät unter PATH, etwa /dev/ttyUSB0 oder ein fester Link /dev/serial/by-id/... (--list-ports zeigt sie); ein Pfad, der kein zeichenorientiertes Gerät ist, ist ein Aufruffehler</translation>
    </message>
    <message>
        <source>station mode: wait for a machine on each port, flash it, wait until it is unplugged, and start over; Ctrl+C ends with a tally</source>
        <translation>Stationsbetrieb: an jedem Anschluss auf eine Maschine warten, sie flashen, warten, bis sie abgesteckt ist, und von vorn beginnen; Strg+C endet mit einer Bilanz</translation>
    </message>
    <message>
        <source>station mode: a machine is flashed once its port has been there and unchanged this long, and the next one comes after a removal this long (default: 1)</source>
        <translation>Stationsbetrieb: eine Maschine wird geflasht, wenn ihr Anschluss so lange unverändert da ist, und die nächste kommt nach einer so langen Trennung (Vorgabe: 1)</translation>
    </message>
    <message>
        <source>JSON Lines on standard output, one object per event (see the manual page); messages on standard error</source>
        <translation>JSON Lines auf der Standardausgabe, ein Objekt je Ereignis (siehe Handbuchseite); Meldungen auf der Standardfehlerausgabe</translation>
    </message>
    <message>
        <source>print only failures and endings (and the table of several ports): no progress, no fingerprint, nothing while waiting</source>
        <translation>nur Fehlschläge und Ausgänge ausgeben (und die Tabelle mehrerer Anschlüsse): kein Fortschritt, keine Prüfsumme, nichts während des Wartens</translation>
    </message>
    <message>
        <source>print each step too, after the seconds since the start: the port's lock taken and released, opened, line settings applied, drained, closed, and every USB library call that fails with its status</source>
        <translation>auch jeden Schritt ausgeben, nach den Sekunden seit dem Start: Sperre des Anschlusses gesetzt und freigegeben, geöffnet, Leitungseinstellungen gesetzt, geleert, geschlossen, und jeden fehlschlagenden Aufruf der USB-Bibliothek mit seinem Status</translation>
    </message>
    <message>
        <source>send a file of another size without asking</source>
        <translation>eine Datei anderer Größe ohne Rückfrage senden</translation>
    </message>
    <message>
        <source>check everything up to the first byte (the file, its checksums, each port opened and closed, the USB chip), say what would be sent where, and send nothing; the exit status is the one a real run would have by then</source>
        <translation>alles bis zum ersten Byte prüfen (die Datei, ihre Prüfsummen, jeden Anschluss geöffnet und geschlossen, den USB-Chip), sagen, was wohin gesendet würde, und nichts senden; der Rückgabewert ist der, den ein echter Lauf bis dahin hätte</translation>
    </message>
    <message>
        <source>send FILE only if its SHA-256 is HEX (as its maker published it)</source>
        <translation>FILE nur senden, wenn seine SHA-256 gleich HEX ist (wie vom Hersteller veröffentlicht)</translation>
    </message>
    <message>
        <source>list the serial ports (with their stable paths) and the USB chips</source>
        <translation>die seriellen Anschlüsse (mit ihren festen Pfaden) und die USB-Chips auflisten</translation>
    </message>
    <message>
        <source>print the last N transfers of the flash history (20)</source>
        <translation>die letzten N Übertragungen des Flash-Verlaufs ausgeben (20)</translation>
    </message>
    <message>
        <source>look for serial devices in DIR instead of /dev (also the environment variable FLASH_FIRMWARE_DEVICE_DIR), for example a folder of links to pseudo-terminals</source>
        <translation>serielle Geräte in DIR statt in /dev suchen (auch die Umgebungsvariable FLASH_FIRMWARE_DEVICE_DIR), etwa einen Ordner mit Links auf Pseudo-Terminals</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>diese Hilfe anzeigen</translation>
    </message>
    <message>
        <source>show the program's name and version</source>
        <translation>Name und Version des Programms anzeigen</translation>
    </message>
    <message>
        <source>Nothing was sent.</source>
        <translation>Es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Give --yes to send it anyway.</source>
        <translation>Mit --yes wird sie trotzdem gesendet.</translation>
    </message>
    <message>
        <source>Dry run: nothing was sent.</source>
        <translation>Probelauf: es wurde nichts gesendet.</translation>
    </message>
    <message>
        <source>Try 'flash-firmware-cli --help'.</source>
        <translation>Versuchen Sie 'flash-firmware-cli --help'.</translation>
    </message>
    <message>
        <source>Sending %1 (%2 bytes) to %3</source>
        <translation>Sende %1 (%2 Bytes) an %3</translation>
    </message>
    <message>
        <source>%1% %2 of %3 bytes in %4 seconds</source>
        <translation>%1 % %2 von %3 Bytes in %4 Sekunden</translation>
    </message>
    <message>
        <source> %1 of %2 bytes</source>
        <translation> %1 von %2 Bytes</translation>
    </message>
    <message>
        <source>, %1 s</source>
        <translation>, %1 s</translation>
    </message>
    <message>
        <source>, %1 s left</source>
        <translation>, noch %1 s</translation>
    </message>
    <message>
        <source>The machine is programming its flash.</source>
        <translation>Die Maschine programmiert ihren Flash-Speicher.</translation>
    </message>
    <message>
        <source>Programming: %1 s left</source>
        <translation>Programmierung: noch %1 s</translation>
    </message>
    <message>
        <source>Stopping after the chunk under way...</source>
        <translation>Halte nach dem laufenden Block an...</translation>
    </message>
    <message>
        <source>opening</source>
        <translation>wird geöffnet</translation>
    </message>
    <message>
        <source>sending</source>
        <translation>wird gesendet</translation>
    </message>
    <message>
        <source>programming its flash</source>
        <translation>programmiert ihren Flash-Speicher</translation>
    </message>
    <message>
        <source>stopping after the chunk under way</source>
        <translation>hält nach dem laufenden Block an</translation>
    </message>
    <message>
        <source>Ready: a real run would send %1 (%2 bytes) to %3</source>
        <translation>Bereit: ein echter Lauf würde %1 (%2 Bytes) an %3 senden</translation>
    </message>
    <message>
        <source>machine attached: %1</source>
        <translation>Maschine angeschlossen: %1</translation>
    </message>
    <message>
        <source>waiting for a machine</source>
        <translation>warte auf eine Maschine</translation>
    </message>
    <message>
        <source>waiting for the next machine</source>
        <translation>warte auf die nächste Maschine</translation>
    </message>
    <message>
        <source>waiting until the machine is unplugged</source>
        <translation>warte, bis die Maschine abgesteckt ist</translation>
    </message>
    <message>
        <source>not ready: %1
trying again in a second</source>
        <translation>nicht bereit: %1
neuer Versuch in einer Sekunde</translation>
    </message>
    <message>
        <source>not ready: %1
trying again when the port changes</source>
        <translation>nicht bereit: %1
neuer Versuch, wenn sich der Anschluss ändert</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed, %3 stopped</source>
        <translation>%1 abgeschlossen, %2 fehlgeschlagen, %3 angehalten</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed</source>
        <translation>%1 abgeschlossen, %2 fehlgeschlagen</translation>
    </message>
    <message>
        <source>lock taken: %1</source>
        <translation>Sperre gesetzt: %1</translation>
    </message>
    <message>
        <source>lock released: %1</source>
        <translation>Sperre freigegeben: %1</translation>
    </message>
    <message>
        <source>opened</source>
        <translation>geöffnet</translation>
    </message>
    <message>
        <source>opened %1</source>
        <translation>%1 geöffnet</translation>
    </message>
    <message>
        <source>line settings applied: %1</source>
        <translation>Leitungseinstellungen gesetzt: %1</translation>
    </message>
    <message>
        <source>drained: every byte of %1 is on the line</source>
        <translation>geleert: jedes Byte von %1 ist auf der Leitung</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>geschlossen</translation>
    </message>
    <message>
        <source>closed %1</source>
        <translation>%1 geschlossen</translation>
    </message>
    <message>
        <source>USB library: %1</source>
        <translation>USB-Bibliothek: %1</translation>
    </message>
    <message>
        <source>Stable path: %1</source>
        <translation>Fester Pfad: %1</translation>
    </message>
    <message>
        <source>USB  no FTDI chip attached</source>
        <translation>USB  kein FTDI-Chip angeschlossen</translation>
    </message>
    <message>
        <source>USB  no driver library: %1</source>
        <translation>USB  keine Treiberbibliothek: %1</translation>
    </message>
    <message>
        <source>USB  driver: %1</source>
        <translation>USB  Treiber: %1</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (a folder)</source>
        <translation>--port %1 ist kein serielles Gerät (ein Ordner)</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (not a character device)</source>
        <translation>--port %1 ist kein serielles Gerät (kein zeichenorientiertes Gerät)</translation>
    </message>
    <message>
        <source>--port %1 and --port %2 are the same device %3; one machine per port</source>
        <translation>--port %1 und --port %2 sind dasselbe Gerät %3; eine Maschine je Anschluss</translation>
    </message>
    <message>
        <source>--port %1 is named twice; one machine per port</source>
        <translation>--port %1 ist zweimal genannt; eine Maschine je Anschluss</translation>
    </message>
    <message>
        <source>--port usb cannot go with another USB port; name each chip by usb:SERIAL or usb@PATH</source>
        <translation>--port usb geht nicht mit einem weiteren USB-Anschluss; jeden Chip mit usb:SERIAL oder usb@PATH nennen</translation>
    </message>
    <message>
        <source>%1 is "%2": </source>
        <translation>%1 ist „%2“: </translation>
    </message>
    <message>
        <source>--dry-run goes with a transfer, not with --wait, --list-ports or --history</source>
        <translation>--dry-run gehört zu einer Übertragung, nicht zu --wait, --list-ports oder --history</translation>
    </message>
    <message>
        <source>--quiet and --verbose do not go together</source>
        <translation>--quiet und --verbose gehen nicht zusammen</translation>
    </message>
    <message>
        <source>--settle goes with --wait</source>
        <translation>--settle gehört zu --wait</translation>
    </message>
    <message>
        <source>--settle takes a number of seconds from 0 to 60, not "%1"</source>
        <translation>--settle nimmt eine Zahl von Sekunden von 0 bis 60, nicht „%1“</translation>
    </message>
    <message>
        <source>--list-ports and --wait do not go together</source>
        <translation>--list-ports und --wait gehen nicht zusammen</translation>
    </message>
    <message>
        <source>--expect-sha256 takes 64 hexadecimal digits, not "%1"</source>
        <translation>--expect-sha256 nimmt 64 Hexadezimalziffern, nicht „%1“</translation>
    </message>
    <message>
        <source>--history takes at most one number</source>
        <translation>--history nimmt höchstens eine Zahl</translation>
    </message>
    <message>
        <source>--history takes a number of rows, not "%1"</source>
        <translation>--history nimmt eine Zahl von Zeilen, nicht „%1“</translation>
    </message>
    <message>
        <source>--list-ports takes no file</source>
        <translation>--list-ports nimmt keine Datei</translation>
    </message>
    <message>
        <source>no firmware file given</source>
        <translation>keine Firmware-Datei angegeben</translation>
    </message>
    <message>
        <source>%1 %2 of %3 bytes went out; the machine does not have the whole firmware.</source>
        <translation>%1 %2 von %3 Bytes wurden gesendet; die Maschine hat nicht die ganze Firmware.</translation>
    </message>
    <message>
        <source>stopped, %1 of %2 bytes went out</source>
        <translation>angehalten, %1 von %2 Bytes gesendet</translation>
    </message>
    <message>
        <source>%1 The machine has the whole firmware and is programming its flash; wait half a minute before turning it off.</source>
        <translation>%1 Die Maschine hat die ganze Firmware und programmiert ihren Flash-Speicher; warten Sie eine halbe Minute, bevor Sie sie ausschalten.</translation>
    </message>
    <message>
        <source>stopped in the programming wait</source>
        <translation>angehalten während der Programmierwartezeit</translation>
    </message>
    <message>
        <source>several FTDI chips; none named</source>
        <translation>mehrere FTDI-Chips; keiner genannt</translation>
    </message>
    <message>
        <source>several FTDI chips carry this serial number</source>
        <translation>mehrere FTDI-Chips tragen diese Seriennummer</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 an %2</translation>
    </message>
    <message>
        <source>held by ftdi_sio as %1</source>
        <translation>von ftdi_sio belegt als %1</translation>
    </message>
    <message>
        <source>--port usb: takes the serial number of an FTDI chip, not "%1"</source>
        <translation>--port usb: nimmt die Seriennummer eines FTDI-Chips, nicht „%1“</translation>
    </message>
    <message>
        <source>--port usb@ takes the USB path of an FTDI chip as --list-ports shows it (as usb@1-1.2), not "%1"</source>
        <translation>--port usb@ nimmt den USB-Pfad eines FTDI-Chips, wie --list-ports ihn zeigt (etwa usb@1-1.2), nicht „%1“</translation>
    </message>
    <message>
        <source>--port takes a device path without control characters</source>
        <translation>--port nimmt einen Gerätepfad ohne Steuerzeichen</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not "%1"</source>
        <translation>--port nimmt usb, usb:SERIAL, usb@PATH, COM1 bis COM9 oder einen Gerätepfad (etwa /dev/ttyUSB0), nicht „%1“</translation>
    </message>
    <message>
        <source>the USB device</source>
        <translation>das USB-Gerät</translation>
    </message>
    <message>
        <source>the USB chip %1</source>
        <translation>den USB-Chip %1</translation>
    </message>
    <message>
        <source>the USB chip at %1</source>
        <translation>den USB-Chip an %1</translation>
    </message>
    <message>
        <source>Finished in %1 seconds!</source>
        <translation>Fertig nach %1 Sekunden!</translation>
    </message>
    <message>
        <source>Finished in %1 minutes!</source>
        <translation>Fertig nach %1 Minuten!</translation>
    </message>
    <message>
        <source>Numbers of available COM Port:%1</source>
        <translation>Anzahl verfügbarer COM-Anschlüsse:%1</translation>
    </message>
    <message>
        <source>Website: %1</source>
        <translation>Webseite: %1</translation>
    </message>
    <message>
        <source>a status the library does not document</source>
        <translation>ein Status, den die Bibliothek nicht dokumentiert</translation>
    </message>
    <message>
        <source>Windows error %1</source>
        <translation>Windows-Fehler %1</translation>
    </message>
    <message>
        <source>it lacks %1</source>
        <translation>ihr fehlt %1</translation>
    </message>
    <message>
        <source>libftdi is not to be used</source>
        <translation>libftdi soll nicht verwendet werden</translation>
    </message>
    <message>
        <source>the USB device %1</source>
        <translation>das USB-Gerät %1</translation>
    </message>
    <message>
        <source>0403:%1 at USB port %2%3</source>
        <translation>0403:%1 am USB-Anschluss %2%3</translation>
    </message>
    <message>
        <source>, held by ftdi_sio</source>
        <translation>, von ftdi_sio belegt</translation>
    </message>
    <message>
        <source>FTDI 0403:%1 at USB port %2</source>
        <translation>FTDI 0403:%1 am USB-Anschluss %2</translation>
    </message>
    <message>
        <source> (it shows as %1)</source>
        <translation> (er erscheint als %1)</translation>
    </message>
    <message>
        <source>The USB device %1</source>
        <translation>Das USB-Gerät %1</translation>
    </message>
    <message>
        <source>The USB device</source>
        <translation>Das USB-Gerät</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>kein Grund angegeben</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>Ein-/Ausgabefehler</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>Zugriff verweigert</translation>
    </message>
    <message>
        <source>no such device: it may have been unplugged or switched off</source>
        <translation>kein solches Gerät: es wurde vielleicht abgezogen oder ausgeschaltet</translation>
    </message>
    <message>
        <source>the device is busy</source>
        <translation>das Gerät ist belegt</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>Zeitüberschreitung</translation>
    </message>
    <message>
        <source>the endpoint stalled</source>
        <translation>der Endpunkt ist blockiert</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>kein Speicher mehr</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>Fehler %1</translation>
    </message>
    <message>
        <source>The USB device is not open.</source>
        <translation>Das USB-Gerät ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi: %2).</source>
        <translation>%1 konnte nicht geöffnet werden (libftdi: %2).</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi error %2: %3).</source>
        <translation>%1 konnte nicht geöffnet werden (libftdi-Fehler %2: %3).</translation>
    </message>
    <message>
        <source>Reading from %1 failed: %2 (%3).</source>
        <translation>Das Lesen von %1 ist fehlgeschlagen: %2 (%3).</translation>
    </message>
    <message>
        <source>%1 is open already.</source>
        <translation>%1 ist bereits geöffnet.</translation>
    </message>
    <message>
        <source>libftdi could not set up USB access (ftdi_new failed).</source>
        <translation>libftdi konnte den USB-Zugriff nicht einrichten (ftdi_new ist fehlgeschlagen).</translation>
    </message>
    <message>
        <source>The USB devices could not be listed (libftdi error %1: %2).</source>
        <translation>Die USB-Geräte konnten nicht aufgelistet werden (libftdi-Fehler %1: %2).</translation>
    </message>
    <message>
        <source>FT_Open was called without a place for the handle or with a negative device number.</source>
        <translation>FT_Open wurde ohne Platz für das Handle oder mit einer negativen Gerätenummer aufgerufen.</translation>
    </message>
    <message>
        <source>Only %1 FTDI USB device(s) were found; there is no device number %2.</source>
        <translation>Nur %1 FTDI-USB-Gerät(e) gefunden; es gibt kein Gerät Nummer %2.</translation>
    </message>
    <message>
        <source>FT_OpenEx was called without a place for the handle or without a serial number or location.</source>
        <translation>FT_OpenEx wurde ohne Platz für das Handle oder ohne Seriennummer oder Ort aufgerufen.</translation>
    </message>
    <message>
        <source>Resetting %1 failed (libftdi error %2: %3).</source>
        <translation>Das Zurücksetzen von %1 ist fehlgeschlagen (libftdi-Fehler %2: %3).</translation>
    </message>
    <message>
        <source>Emptying the receive buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Das Leeren des Empfangspuffers von %1 ist fehlgeschlagen (libftdi-Fehler %2: %3).</translation>
    </message>
    <message>
        <source>Emptying the transmit buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Das Leeren des Sendepuffers von %1 ist fehlgeschlagen (libftdi-Fehler %2: %3).</translation>
    </message>
    <message>
        <source>FT_GetQueueStatus was called without a place for the count.</source>
        <translation>FT_GetQueueStatus wurde ohne Platz für die Anzahl aufgerufen.</translation>
    </message>
    <message>
        <source>FT_GetStatus was called without a place for a result.</source>
        <translation>FT_GetStatus wurde ohne Platz für ein Ergebnis aufgerufen.</translation>
    </message>
    <message>
        <source>FT_Write was called without data or with too much.</source>
        <translation>FT_Write wurde ohne Daten oder mit zu vielen aufgerufen.</translation>
    </message>
    <message>
        <source>Writing %1 bytes to %2 failed (libftdi error %3: %4).</source>
        <translation>Das Schreiben von %1 Bytes auf %2 ist fehlgeschlagen (libftdi-Fehler %3: %4).</translation>
    </message>
    <message>
        <source>Only %1 of %2 bytes were written to %3.</source>
        <translation>Nur %1 von %2 Bytes wurden auf %3 geschrieben.</translation>
    </message>
    <message>
        <source>Closing %1 failed (libftdi error %2: %3); it is closed all the same.</source>
        <translation>Das Schließen von %1 ist fehlgeschlagen (libftdi-Fehler %2: %3); es ist trotzdem geschlossen.</translation>
    </message>
    <message>
        <source>&amp;Baudrate</source>
        <translation>&amp;Baudrate</translation>
    </message>
    <message>
        <source>&amp;Databits</source>
        <translation>&amp;Datenbits</translation>
    </message>
    <message>
        <source>&amp;Parity</source>
        <translation>&amp;Parität</translation>
    </message>
    <message>
        <source>&amp;Stopbits</source>
        <translation>S&amp;toppbits</translation>
    </message>
    <message>
        <source>Handshaking</source>
        <translation>Handshake</translation>
    </message>
    <message>
        <source>19200 bps (default)</source>
        <translation>19200 bps (Standard)</translation>
    </message>
    <message>
        <source>8 bits (default)</source>
        <translation>8 Bits (Standard)</translation>
    </message>
    <message>
        <source>None (default)</source>
        <translation>Keine (Standard)</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Ungerade</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Gerade</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Mark</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>2 (default)</source>
        <translation>2 (Standard)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aus</translation>
    </message>
    <message>
        <source>Software (XOn/XOff)</source>
        <translation>Software (XOn/XOff)</translation>
    </message>
    <message>
        <source>Hardware (RTS/CTS - default)</source>
        <translation>Hardware (RTS/CTS - Standard)</translation>
    </message>
    <message>
        <source>&amp;Load default</source>
        <translation>&amp;Standard laden</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Abbrechen</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>eine FIFO (benannte Pipe)</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>ein symbolischer Link</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>ein Gerät</translation>
    </message>
    <message>
        <source>something that is not a file</source>
        <translation>etwas, das keine Datei ist</translation>
    </message>
    <message>
        <source>the port's lock file %1 is not a lock file but %2 of the user %3, which keeps every program from the port; ask that user or an administrator to remove it (sudo rm %1)</source>
        <translation>die Sperrdatei %1 des Anschlusses ist keine Sperrdatei, sondern %2 des Benutzers %3, was jedes Programm vom Anschluss fernhält; bitten Sie diesen Benutzer oder einen Administrator, sie zu entfernen (sudo rm %1)</translation>
    </message>
    <message>
        <source>something was made at the port's lock file name %1 and removed again each time this program tried to take it: another program or user keeps doing so; try again, and if it goes on, ask an administrator to find out who does it</source>
        <translation>an der Stelle der Sperrdatei %1 des Anschlusses wurde jedes Mal, wenn dieses Programm sie anlegen wollte, etwas angelegt und wieder entfernt: ein anderes Programm oder ein anderer Benutzer tut das immer wieder; versuchen Sie es erneut, und wenn es anhält, bitten Sie einen Administrator herauszufinden, wer es tut</translation>
    </message>
    <message>
        <source>The lock file %1 names process %2, which has ended: a transfer would remove it. The port was not opened, so that the dry run leaves it as it is.</source>
        <translation>Die Sperrdatei %1 nennt Prozess %2, der beendet ist: eine Übertragung würde sie entfernen. Der Anschluss wurde nicht geöffnet, damit der Probelauf sie lässt, wie sie ist.</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (Prozess %2)</translation>
    </message>
    <message>
        <source>the port is held open by %1; close it there first</source>
        <translation>der Anschluss wird von %1 offen gehalten; schließen Sie ihn dort zuerst</translation>
    </message>
    <message>
        <source>Screen readers cannot reach this window: the session bus at %1 did not answer within a second when the program started.</source>
        <translation>Bildschirmleser erreichen dieses Fenster nicht: der Sitzungsbus unter %1 hat beim Start des Programms nicht innerhalb einer Sekunde geantwortet.</translation>
    </message>
    <message>
        <source>The session bus answers now. Start Flash Firmware again to use it with a screen reader.</source>
        <translation>Der Sitzungsbus antwortet jetzt. Starten Sie Flash Firmware neu, um es mit einem Bildschirmleser zu verwenden.</translation>
    </message>
    <message>
        <source>Stopped before the USB driver answered.</source>
        <translation>Angehalten, bevor der USB-Treiber geantwortet hat.</translation>
    </message>
    <message>
        <source>Asking the USB driver which FTDI chips are attached...</source>
        <translation>Der USB-Treiber wird gefragt, welche FTDI-Chips angeschlossen sind...</translation>
    </message>
    <message>
        <source>Nothing started: the machine is still programming its flash memory (%1 s left). Press Send again after that.</source>
        <translation>Nichts gestartet: die Maschine programmiert noch ihren Flash-Speicher (noch %1 s). Drücken Sie danach noch einmal auf Senden.</translation>
    </message>
    <message>
        <source>The line settings are fixed for this machine: 19200 bps, 8 data bits, no parity, 2 stop bits, RTS/CTS.</source>
        <translation>Die Leitungseinstellungen sind für diese Maschine fest: 19200 bit/s, 8 Datenbits, keine Parität, 2 Stoppbits, RTS/CTS.</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>fertig</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fehlgeschlagen</translation>
    </message>
    <message>
        <source>not opened</source>
        <translation>nicht geöffnet</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>angehalten</translation>
    </message>
    <message>
        <source>%1% of %2 bytes in %3 seconds</source>
        <translation>%1 % von %2 Bytes in %3 Sekunden</translation>
    </message>
    <message>
        <source>Sending... - %1% of %2 bytes in %3 seconds</source>
        <translation>Senden... - %1 % von %2 Bytes in %3 Sekunden</translation>
    </message>
    <message>
        <source>QVX firmware file (%1) has diffirent size than it should (%2 bytes, when it should be 262404 bytes).</source>
        <translation>Die QVX-Firmware-Datei (%1) hat eine andere Größe als vorgesehen (%2 Bytes, vorgesehen sind 262404 Bytes).</translation>
    </message>
    <message>
        <source>Please make sure that location you've specified is correct. Continue?</source>
        <translation>Bitte prüfen Sie, ob der angegebene Ort stimmt. Fortfahren?</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.</source>
        <translation>%1 kann nicht geöffnet werden: %2.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>%1 (%2) kann nicht geöffnet werden: %3.</translation>
    </message>
    <message>
        <source>the port does not exist</source>
        <translation>der Anschluss existiert nicht</translation>
    </message>
    <message>
        <source>no such device (is the adapter plugged in?)</source>
        <translation>kein solches Gerät (ist der Adapter eingesteckt?)</translation>
    </message>
    <message>
        <source>the device does not exist any more (unplugged?). Choose "Scan new COM Ports" and pick the port again</source>
        <translation>das Gerät existiert nicht mehr (abgezogen?). Wählen Sie „Neue COM-Anschlüsse suchen“ und wählen Sie den Anschluss erneut</translation>
    </message>
    <message>
        <source>permission denied. Your user needs to be in the group that owns the device, "%1" (usually dialout); log in again after adding it</source>
        <translation>Zugriff verweigert. Ihr Benutzer muss Mitglied der Gruppe sein, der das Gerät gehört, „%1“ (meist dialout); melden Sie sich nach dem Hinzufügen neu an</translation>
    </message>
    <message>
        <source>the port is in use by another program</source>
        <translation>der Anschluss wird von einem anderen Programm verwendet</translation>
    </message>
    <message>
        <source>the port is in use by another program (%1)</source>
        <translation>der Anschluss wird von einem anderen Programm verwendet (%1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (lock file %1)</source>
        <translation>der Anschluss wird von einem anderen Programm verwendet (Sperrdatei %1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (process %1, lock file %2)</source>
        <translation>der Anschluss wird von einem anderen Programm verwendet (Prozess %1, Sperrdatei %2)</translation>
    </message>
    <message>
        <source>the port is in use by %1 (process %2, lock file %3)</source>
        <translation>der Anschluss wird von %1 verwendet (Prozess %2, Sperrdatei %3)</translation>
    </message>
    <message>
        <source>the lock file %1 names no process. Delete it if no program uses the port</source>
        <translation>die Sperrdatei %1 nennt keinen Prozess. Löschen Sie sie, wenn kein Programm den Anschluss verwendet</translation>
    </message>
    <message>
        <source>the lock file %1 is left from process %2, which has ended, but it belongs to the user %3 and only that user or an administrator may remove it; ask them to remove it (sudo rm %1)</source>
        <translation>die Sperrdatei %1 stammt von Prozess %2, der beendet ist, gehört aber dem Benutzer %3, und nur dieser Benutzer oder ein Administrator darf sie entfernen; bitten Sie sie, sie zu entfernen (sudo rm %1)</translation>
    </message>
    <message>
        <source>the port number</source>
        <translation>die Anschlussnummer</translation>
    </message>
    <message>
        <source>the device</source>
        <translation>das Gerät</translation>
    </message>
    <message>
        <source>the line settings</source>
        <translation>die Leitungseinstellungen</translation>
    </message>
    <message>
        <source>Cannot set %1 while %2 is open.</source>
        <translation>%1 kann nicht geändert werden, solange %2 geöffnet ist.</translation>
    </message>
    <message>
        <source>There is no port number %1.</source>
        <translation>Es gibt keine Anschlussnummer %1.</translation>
    </message>
    <message>
        <source>Invalid line settings "%1".</source>
        <translation>Ungültige Leitungseinstellungen „%1“.</translation>
    </message>
    <message>
        <source>%1 is already open.</source>
        <translation>%1 ist bereits geöffnet.</translation>
    </message>
    <message>
        <source>Cannot set up %1 for %2: %3.</source>
        <translation>%1 kann nicht für %2 eingerichtet werden: %3.</translation>
    </message>
    <message>
        <source>%1 is not open.</source>
        <translation>%1 ist nicht geöffnet.</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 ist ausgefallen: %2</translation>
    </message>
    <message>
        <source>The line to the machine went away: %1 (%2) was unplugged or hung up (%3)</source>
        <translation>Die Leitung zur Maschine ist weg: %1 (%2) wurde abgezogen oder getrennt (%3)</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes: %2</source>
        <translation>%1 konnte seine letzten Bytes nicht ausgeben: %2</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes (error %2)</source>
        <translation>%1 konnte seine letzten Bytes nicht ausgeben (Fehler %2)</translation>
    </message>
    <message>
        <source>%1 is unplugged!</source>
        <translation>%1 ist abgezogen!</translation>
    </message>
    <message>
        <source>%1 was unplugged. Plug it in again or choose another port.</source>
        <translation>%1 wurde abgezogen. Stecken Sie ihn wieder ein oder wählen Sie einen anderen Anschluss.</translation>
    </message>
    <message>
        <source>with --list-ports: only the names --port takes, one a line, found without opening any port (with --json, each port's details without "opens")</source>
        <translation>mit --list-ports: nur die Namen, die --port annimmt, einer je Zeile, gefunden, ohne einen Anschluss zu öffnen (mit --json die Angaben jedes Anschlusses ohne "opens")</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 (%3) for this station</source>
        <translation>%1 ist für diese Station der Adapter am USB-Anschluss %2 (%3)</translation>
    </message>
    <message>
        <source>%1 is the adapter plugged in at %2 for this station</source>
        <translation>%1 ist für diese Station der Adapter, der an %2 eingesteckt ist</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 for this station</source>
        <translation>%1 ist für diese Station der Adapter am USB-Anschluss %2</translation>
    </message>
    <message>
        <source>%1 is %2 for this station (no USB place is known for it)</source>
        <translation>%1 ist für diese Station %2 (kein USB-Platz dafür bekannt)</translation>
    </message>
    <message>
        <source>%1 is the device that the link %2 leads to, for this station</source>
        <translation>%1 ist für diese Station das Gerät, auf das die Verknüpfung %2 zeigt</translation>
    </message>
    <message>
        <source>%1 is the built-in port %2 for this station</source>
        <translation>%1 ist für diese Station der eingebaute Anschluss %2</translation>
    </message>
    <message>
        <source>Place: %1</source>
        <translation>Platz: %1</translation>
    </message>
    <message>
        <source>USB port: %1</source>
        <translation>USB-Anschluss: %1</translation>
    </message>
    <message>
        <source>--names-only goes with --list-ports</source>
        <translation>--names-only gehört zu --list-ports</translation>
    </message>
    <message>
        <source>Find the serial devices behind COM1 to COM9 in &lt;dir&gt; instead of %1. A folder of comN, ttySn or ttyUSBn links to pseudo-terminals lets you try the program without a plotter, away from the computer's own ports. The environment variable %2 does the same; this option wins.</source>
        <translation>Sucht die seriellen Geräte hinter COM1 bis COM9 in &lt;dir&gt; statt in %1. Ein Ordner mit Links comN, ttySn oder ttyUSBn auf Pseudo-Terminals lässt Sie das Programm ohne Plotter ausprobieren, fern von den eigenen Anschlüssen des Computers. Die Umgebungsvariable %2 tut dasselbe; diese Option hat Vorrang.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 names no folder.</source>
        <translation>Der von %2 angegebene Geräteordner „%1“ nennt keinen Ordner.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 does not exist.</source>
        <translation>Der von %2 angegebene Geräteordner „%1“ existiert nicht.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 is not a folder.</source>
        <translation>Der von %2 angegebene Geräteordner „%1“ ist kein Ordner.</translation>
    </message>
    <message>
        <source>%1 returned %2, %3</source>
        <translation>%1 lieferte %2, %3</translation>
    </message>
    <message>
        <source>vendor 0403, product 6001, 6010, 6011, 6014 or 6015</source>
        <translation>Hersteller 0403, Produkt 6001, 6010, 6011, 6014 oder 6015</translation>
    </message>
    <message>
        <source>Sending %1, the file chosen last: a path typed into the field is never sent.</source>
        <translation>%1 wird gesendet, die zuletzt gewählte Datei: ein in das Feld eingetippter Pfad wird nie gesendet.</translation>
    </message>
    <message>
        <source>STARTED</source>
        <translation>BEGINN</translation>
    </message>
    <message>
        <source>PROGRAM</source>
        <translation>PROGRAMM</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>ANSCHLUSS</translation>
    </message>
    <message>
        <source>ENDING</source>
        <translation>AUSGANG</translation>
    </message>
    <message>
        <source>BYTES</source>
        <translation>BYTES</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SEKUNDEN</translation>
    </message>
    <message>
        <source>SHA256</source>
        <translation>SHA256</translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation>GERÄT</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>DATEI</translation>
    </message>
    <message>
        <source>MESSAGE</source>
        <translation>MELDUNG</translation>
    </message>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port (COM1 to COM9). Stop or Exit end a transfer early.</source>
        <translation>Schreibt ein neues Firmware-Abbild über USB oder eine serielle Schnittstelle
(COM1 bis COM9) in den Flash-Speicher eines Plotters. Stopp oder Beenden
beenden eine Übertragung vorzeitig.</translation>
    </message>
    <message>
        <source>Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                          [--yes] [--dry-run] [--expect-sha256 HEX]
                          [-q|--verbose] FILE
       flash-firmware-cli --list-ports [--json]
       flash-firmware-cli --history [N] [--json | --csv]

Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,
over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits
21 seconds while the machine programs its flash. Do not turn the machine off
until the program says "Finished".

Options:
</source>
        <translation>Aufruf: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                           [--yes] [--dry-run] [--expect-sha256 HEX]
                           [-q|--verbose] FILE
        flash-firmware-cli --list-ports [--json]
        flash-firmware-cli --history [N] [--json | --csv]

Schreibt das Firmware-Abbild FILE (262404 Bytes) in den Flash-Speicher des
Plotters, über seinen USB-Chip (die Vorgabe) oder einen seriellen Anschluss mit
19200 Baud 8N2, und wartet dann 21 Sekunden, während die Maschine ihren
Flash-Speicher programmiert. Die Maschine nicht ausschalten, bevor das Programm
„Fertig“ meldet.

Optionen:
</translation>
    </message>
    <message>
        <source>
%1

The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it
(as sha256sum writes it) is checked too: a file that differs, or a checksum
file that cannot be read, is refused. Every transfer that opens a port or the
USB device is recorded in %LOCALAPPDATA%\FlashFirmware\history.sqlite;
--history --csv exports it for a spreadsheet.

Ctrl+C (or Ctrl+Break) stops a transfer: the chunk under way is finished, the
port is released and the number of bytes that went out is said. Closing the
console window, logging off and shutting Windows down stop it the same way,
and its ending is recorded before the program ends. A reader of the output
that quits does not stop it: the transfer goes on to its end, the ending is
written to standard error when standard output is gone, and the exit status
is the ending's.

Output into a pipe or a file is in the console's code page (see chcp), as
the console's own commands read it; --json is always UTF-8.

Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable,
of another size without --yes, or not the SHA-256 expected), 4 port, USB
device or driver library could not be opened, or the USB chip named is not
the only one that name fits, 5 failure during the transfer, 6 stopped. With
several ports: 0 when every machine finished, else 5 when any transfer
failed, else 4 when any port could not be opened, else 6. With --wait: 0 when
no machine failed, else 5; 6 when none failed but one was stopped.
</source>
        <translation>
%1

Die SHA-256 von FILE wird vor dem Senden ausgegeben. Eine Datei FILE.sha256
daneben (wie sha256sum sie schreibt) wird ebenfalls geprüft: eine abweichende
Datei oder eine unlesbare Prüfsummendatei wird abgelehnt. Jede Übertragung, die
einen Anschluss oder das USB-Gerät öffnet, wird in
%LOCALAPPDATA%\FlashFirmware\history.sqlite festgehalten;
--history --csv gibt ihn für eine Tabellenkalkulation aus.

Strg+C (oder Strg+Untbr) hält eine Übertragung an: der laufende Block wird zu
Ende gesendet, der Anschluss freigegeben und die Zahl der gesendeten Bytes
genannt. Das Schließen des Konsolenfensters, das Abmelden und das Herunterfahren
von Windows halten sie ebenso an, und ihr Ausgang wird festgehalten, bevor das
Programm endet. Ein Leser der Ausgabe, der aufhört, hält sie nicht an: die
Übertragung läuft bis zu ihrem Ende, der Ausgang wird auf die
Standardfehlerausgabe geschrieben, wenn die Standardausgabe fort ist, und der
Rückgabewert ist der des Ausgangs.

Die Ausgabe in eine Pipe oder eine Datei steht in der Codepage der Konsole
(siehe chcp), so wie die Befehle der Konsole sie lesen; --json ist immer UTF-8.

Rückgabewerte: 0 abgeschlossen, 2 Aufruffehler, 3 Datei abgelehnt (fehlt,
unlesbar, andere Größe ohne --yes oder nicht die erwartete SHA-256), 4
Anschluss, USB-Gerät oder Treiberbibliothek nicht zu öffnen, oder der genannte
USB-Chip ist nicht der einzige, auf den der Name passt, 5 Fehler während der
Übertragung, 6 angehalten. Bei mehreren Anschlüssen: 0, wenn jede Maschine
fertig wurde, sonst 5, wenn eine Übertragung fehlschlug, sonst 4, wenn ein
Anschluss nicht zu öffnen war, sonst 6. Mit --wait: 0, wenn keine Maschine
fehlschlug, sonst 5; 6, wenn keine fehlschlug, aber eine angehalten wurde.
</translation>
    </message>
    <message>
        <source>COMn is Windows' own COM port of that name, from COM1 to COM255 (also written \\.\COMn), as Device Manager shows it. The window lists COM1 to COM9 only: an adapter that Windows numbered COM10 or above is flashed from here (--port COM12), or given a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed).</source>
        <translation>COMn ist der COM-Anschluss dieses Namens von Windows selbst, von COM1 bis COM255 (auch geschrieben als \\.\COMn), wie der Geräte-Manager ihn zeigt. Das Fenster listet nur COM1 bis COM9: Ein Adapter, dem Windows die Nummer COM10 oder höher gegeben hat, wird von hier aus geflasht (--port COM12) oder bekommt im Geräte-Manager eine Nummer von COM1 bis COM9 (Eigenschaften des Anschlusses, Anschlusseinstellungen, Erweitert; dafür sind Administratorrechte nötig).</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH or a COM port from COM1 to COM%2 (also written \\.\COMn), not "%1"</source>
        <translation>--port nimmt usb, usb:SERIAL, usb@PATH oder einen COM-Anschluss von COM1 bis COM%2 (auch geschrieben als \\.\COMn), nicht „%1“</translation>
    </message>
    <message>
        <source>%1 (Windows error %2)</source>
        <translation>%1 (Windows-Fehler %2)</translation>
    </message>
    <message>
        <source>FTDI's D2XX driver is not installed (%1 is neither beside the program nor in Windows' system folders)</source>
        <translation>Der D2XX-Treiber von FTDI ist nicht installiert (%1 liegt weder neben dem Programm noch in den Systemordnern von Windows)</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used: %2. To send over USB, install FTDI's D2XX driver: the D2XX (CDM) driver package from FTDI's web site, https://ftdichip.com/drivers/d2xx-drivers/</source>
        <translation>Die USB-Treiberbibliothek %1 kann nicht verwendet werden: %2. Um über USB zu senden, installieren Sie den D2XX-Treiber von FTDI: das D2XX-Treiberpaket (CDM) von der Webseite von FTDI, https://ftdichip.com/drivers/d2xx-drivers/</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but this window lists COM1 to COM9 only. Give it a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed), or flash it with the command line: flash-firmware-cli --port %1 FILE</source>
        <translation>%1 (%2) ist vorhanden, aber dieses Fenster listet nur COM1 bis COM9. Geben Sie ihm im Geräte-Manager eine Nummer von COM1 bis COM9 (Eigenschaften des Anschlusses, Anschlusseinstellungen, Erweitert; dafür sind Administratorrechte nötig), oder flashen Sie über die Befehlszeile: flash-firmware-cli --port %1 DATEI</translation>
    </message>
    <message>
        <source>with --history: the rows as CSV for a spreadsheet, with a header row (every row unless N is given)</source>
        <translation>mit --history: die Zeilen als CSV für eine Tabellenkalkulation, mit einer Kopfzeile (alle Zeilen, wenn N nicht angegeben ist)</translation>
    </message>
    <message>
        <source>Usage: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                          [--yes] [--dry-run] [--expect-sha256 HEX]
                          [-q|--verbose] [--device-dir DIR] FILE
       flash-firmware-cli --list-ports [--json] [--device-dir DIR]
       flash-firmware-cli --history [N] [--json | --csv]

Writes the firmware image FILE (262404 bytes) into the plotter's flash memory,
over its USB chip (the default) or a serial port at 19200 baud 8N2, then waits
21 seconds while the machine programs its flash. Do not turn the machine off
until the program says "Finished".

Options:
</source>
        <translation>Aufruf: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                           [--yes] [--dry-run] [--expect-sha256 HEX]
                           [-q|--verbose] [--device-dir DIR] FILE
        flash-firmware-cli --list-ports [--json] [--device-dir DIR]
        flash-firmware-cli --history [N] [--json | --csv]

Schreibt das Firmware-Abbild FILE (262404 Bytes) in den Flash-Speicher des
Plotters, über seinen USB-Chip (die Vorgabe) oder einen seriellen Anschluss mit
19200 Baud 8N2, und wartet dann 21 Sekunden, während die Maschine ihren
Flash-Speicher programmiert. Die Maschine nicht ausschalten, bevor das Programm
„Fertig“ meldet.

Optionen:
</translation>
    </message>
    <message>
        <source>
%1

The SHA-256 of FILE is printed before it is sent. A file FILE.sha256 beside it
(as sha256sum writes it) is checked too: a file that differs, or a checksum
file that cannot be read, is refused. Every transfer that opens a port or the
USB device is recorded in $XDG_STATE_HOME/flash-firmware/history.sqlite
(~/.local/state/flash-firmware/history.sqlite by default); --history --csv
exports it for a spreadsheet.

Ctrl+C (or SIGTERM) stops a transfer: the chunk under way is finished, the
port is released and the number of bytes that went out is said. A closed
terminal (SIGHUP) or a reader of the output that quits does not stop it: the
transfer goes on to its end, the ending is written to standard error when
standard output is gone, and the exit status is the ending's.

Exit status: 0 finished, 2 usage error, 3 file refused (missing, unreadable,
of another size without --yes, or not the SHA-256 expected), 4 port, USB
device or driver library could not be opened, or the USB chip named is not
the only one that name fits, 5 failure during the transfer, 6 stopped. With
several ports: 0 when every machine finished, else 5 when any transfer
failed, else 4 when any port could not be opened, else 6. With --wait: 0 when
no machine failed, else 5; 6 when none failed but one was stopped.
</source>
        <translation>
%1

Die SHA-256 von FILE wird vor dem Senden ausgegeben. Eine Datei FILE.sha256
daneben (wie sha256sum sie schreibt) wird ebenfalls geprüft: eine abweichende
Datei oder eine unlesbare Prüfsummendatei wird abgelehnt. Jede Übertragung, die
einen Anschluss oder das USB-Gerät öffnet, wird in
$XDG_STATE_HOME/flash-firmware/history.sqlite festgehalten (vorgegeben:
~/.local/state/flash-firmware/history.sqlite);
--history --csv gibt ihn für eine Tabellenkalkulation aus.

Strg+C (oder SIGTERM) hält eine Übertragung an: der laufende Block wird zu Ende
gesendet, der Anschluss freigegeben und die Zahl der gesendeten Bytes genannt.
Ein geschlossenes Terminal (SIGHUP) oder ein Leser der Ausgabe, der aufhört,
hält sie nicht an: die Übertragung läuft bis zu ihrem Ende, der Ausgang wird auf
die Standardfehlerausgabe geschrieben, wenn die Standardausgabe fort ist, und
der Rückgabewert ist der des Ausgangs.

Rückgabewerte: 0 abgeschlossen, 2 Aufruffehler, 3 Datei abgelehnt (fehlt,
unlesbar, andere Größe ohne --yes oder nicht die erwartete SHA-256), 4
Anschluss, USB-Gerät oder Treiberbibliothek nicht zu öffnen, oder der genannte
USB-Chip ist nicht der einzige, auf den der Name passt, 5 Fehler während der
Übertragung, 6 angehalten. Bei mehreren Anschlüssen: 0, wenn jede Maschine
fertig wurde, sonst 5, wenn eine Übertragung fehlschlug, sonst 4, wenn ein
Anschluss nicht zu öffnen war, sonst 6. Mit --wait: 0, wenn keine Maschine
fehlschlug, sonst 5; 6, wenn keine fehlschlug, aber eine angehalten wurde.
</translation>
    </message>
    <message>
        <source>--csv goes with --history</source>
        <translation>--csv gehört zu --history</translation>
    </message>
    <message>
        <source>--csv and --json do not go together</source>
        <translation>--csv und --json gehen nicht zusammen</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written now (%2); its rows wait and are written when it can be. Flashing goes on.</source>
        <translation>Der Flash-Verlauf %1 kann jetzt nicht geschrieben werden (%2); seine Zeilen warten und werden geschrieben, sobald es geht. Das Flashen geht weiter.</translation>
    </message>
    <message>
        <source>another program holds it locked</source>
        <translation>ein anderes Programm hält ihn gesperrt</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>der Datenträger ist voll</translation>
    </message>
    <message>
        <source>it or its folder may not be written</source>
        <translation>er oder sein Ordner darf nicht beschrieben werden</translation>
    </message>
    <message>
        <source>the fleet database (a libpq connection string or URI; default: FLASH_FIRMWARE_FLEET) to which every row of the flash history also goes; with --history alone: print the fleet's last rows with their station</source>
        <translation>die Flottendatenbank (eine libpq-Verbindungszeichenkette oder URI; Vorgabe: FLASH_FIRMWARE_FLEET), an die jede Zeile des Flash-Verlaufs ebenfalls geht; mit --history allein: die letzten Zeilen der Flotte mit ihrer Station ausgeben</translation>
    </message>
    <message>
        <source>with --history --fleet: only the transfers of the image with this SHA-256 (or of this file's)</source>
        <translation>mit --history --fleet: nur die Übertragungen des Abbilds mit dieser SHA-256 (oder der dieser Datei)</translation>
    </message>
    <message>
        <source>--fleet without a connection string goes with --history</source>
        <translation>--fleet ohne Verbindungszeichenkette gehört zu --history</translation>
    </message>
    <message>
        <source>--history --fleet needs the fleet database: set FLASH_FIRMWARE_FLEET or give --fleet CONNINFO</source>
        <translation>--history --fleet braucht die Flottendatenbank: FLASH_FIRMWARE_FLEET setzen oder --fleet CONNINFO angeben</translation>
    </message>
    <message>
        <source>--image goes with --history --fleet</source>
        <translation>--image gehört zu --history --fleet</translation>
    </message>
    <message>
        <source>--image takes a SHA-256 (64 hex digits) or an image file; "%1" is neither: %2</source>
        <translation>--image nimmt eine SHA-256 (64 Hexadezimalziffern) oder eine Abbilddatei; „%1“ ist keins von beiden: %2</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no transfer that matches.</source>
        <translation>Die Flottendatenbank %1 enthält keine passende Übertragung.</translation>
    </message>
    <message>
        <source>(libpq's defaults)</source>
        <translation>(Vorgaben von libpq)</translation>
    </message>
    <message>
        <source>The fleet database's connection string cannot be read: %1</source>
        <translation>Die Verbindungszeichenkette der Flottendatenbank ist nicht lesbar: %1</translation>
    </message>
    <message>
        <source>The fleet database's connection string holds a password. Put the password in ~/.pgpass (or the file PGPASSFILE names, or a service file) and leave it out of the connection string.</source>
        <translation>Die Verbindungszeichenkette der Flottendatenbank enthält ein Passwort. Legen Sie das Passwort in ~/.pgpass ab (oder in der Datei, die PGPASSFILE nennt, oder in einer Dienstdatei) und lassen Sie es aus der Verbindungszeichenkette weg.</translation>
    </message>
    <message>
        <source>Cannot reach the fleet database %1: %2</source>
        <translation>Die Flottendatenbank %1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <source>The fleet database %1 did not answer within %2 seconds.</source>
        <translation>Die Flottendatenbank %1 hat nicht innerhalb von %2 Sekunden geantwortet.</translation>
    </message>
    <message>
        <source>The fleet database %1 did not take the rows: %2</source>
        <translation>Die Flottendatenbank %1 hat die Zeilen nicht angenommen: %2</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read for the fleet: %2</source>
        <translation>Der Flash-Verlauf %1 ist für die Flotte nicht lesbar: %2</translation>
    </message>
    <message>
        <source>One row of this computer waits to go to the fleet database, since %1.</source>
        <translation>Eine Zeile dieses Computers wartet seit %1 darauf, in die Flottendatenbank zu gehen.</translation>
    </message>
    <message>
        <source>%1 rows of this computer wait to go to the fleet database, since %2.</source>
        <translation>%1 Zeilen dieses Computers warten seit %2 darauf, in die Flottendatenbank zu gehen.</translation>
    </message>
    <message>
        <source>--image goes with --history</source>
        <translation>--image gehört zu --history</translation>
    </message>
    <message>
        <source>Show the flashes of</source>
        <translation>Flash-Vorgänge anzeigen von</translation>
    </message>
    <message>
        <source>This computer</source>
        <translation>Dieser Computer</translation>
    </message>
    <message>
        <source>All stations</source>
        <translation>Alle Stationen</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Reading the fleet database %1...</source>
        <translation>Flottendatenbank %1 wird gelesen...</translation>
    </message>
    <message>
        <source>Every station's flashes in the fleet database %1 (%2 rows)</source>
        <translation>Flash-Vorgänge aller Stationen in der Flottendatenbank %1 (%2 Zeilen)</translation>
    </message>
    <message>
        <source>The first %2 rows in this order of the fleet database %1; the filter or another order shows others.</source>
        <translation>Die ersten %2 Zeilen in dieser Reihenfolge aus der Flottendatenbank %1; der Filter oder eine andere Reihenfolge zeigt weitere.</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no flash yet.</source>
        <translation>Die Flottendatenbank %1 enthält noch keinen Flash-Vorgang.</translation>
    </message>
    <message>
        <source>No flash in the fleet database %1 matches the filter.</source>
        <translation>Kein Flash-Vorgang in der Flottendatenbank %1 passt zum Filter.</translation>
    </message>
    <message>
        <source>1 row waits for the fleet since %1</source>
        <translation>1 Zeile wartet seit %1 auf die Flotte</translation>
    </message>
    <message>
        <source>%1 rows wait for the fleet since %2</source>
        <translation>%1 Zeilen warten seit %2 auf die Flotte</translation>
    </message>
<message>
        <source>with --history (and --fleet): only the transfers whose file, port, ending or device holds TEXT, whatever its case</source>
        <translation>mit --history (und --fleet): nur die Übertragungen, deren Datei, Anschluss, Ausgang oder Gerät TEXT enthält, gleich in welcher Schreibweise</translation>
    </message>
    <message>
        <source>--filter goes with --history</source>
        <translation>--filter gehört zu --history</translation>
    </message>
    <message>
        <source>No transfer in %1 holds "%2" in its file, port, ending or device.</source>
        <translation>Keine Übertragung in %1 enthält „%2“ in Datei, Anschluss, Ausgang oder Gerät.</translation>
    </message>
</context>
</TS>
