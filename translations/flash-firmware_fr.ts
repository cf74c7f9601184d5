<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr_FR">
<context>
    <name>Texts</name>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port. A transfer goes on to its end when the terminal the program was started
from is closed (SIGHUP); only Stop, Exit or SIGTERM end it early.</source>
        <translation>Écrit une nouvelle image de micrologiciel dans la mémoire flash d'un traceur
par USB ou par un port série. Un transfert va jusqu'à son terme lorsque le
terminal d'où le programme a été lancé est fermé (SIGHUP) ; seuls Arrêter,
Quitter ou SIGTERM l'interrompent.</translation>
    </message>
    <message>
        <source>Shows the program's name and version.</source>
        <translation>Affiche le nom et la version du programme.</translation>
    </message>
    <message>
        <source>flash-firmware is a window program and needs a graphical session (DISPLAY or WAYLAND_DISPLAY); without one, try it on a virtual display: xvfb-run -a flash-firmware</source>
        <translation>flash-firmware est un programme à fenêtre et a besoin d'une session graphique (DISPLAY ou WAYLAND_DISPLAY) ; sans elle, essayez-le sur un affichage virtuel : xvfb-run -a flash-firmware</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Quitter</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Envoyer</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Arrêter</translation>
    </message>
    <message>
        <source>Select &amp;file</source>
        <translation>Fi&amp;chier…</translation>
    </message>
    <message>
        <source>Select a file and send now!</source>
        <translation>Choisissez un fichier et envoyez-le maintenant !</translation>
    </message>
    <message>
        <source>Select Ports</source>
        <translation>Choix du port</translation>
    </message>
    <message>
        <source>USB Port</source>
        <translation>Port USB</translation>
    </message>
    <message>
        <source>Serial Port:</source>
        <translation>Port série :</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Fichier du micrologiciel</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Messages</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Progression du transfert</translation>
    </message>
    <message>
        <source>%1 new: %2</source>
        <translation>%1 nouveau(x) : %2</translation>
    </message>
    <message>
        <source>Shows all messages (Ctrl+M)</source>
        <translation>Affiche tous les messages (Ctrl+M)</translation>
    </message>
    <message>
        <source>Messages - Quivex - Flash Firmware</source>
        <translation>Messages - Quivex - Flash Firmware</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Fermer</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Fichier</translation>
    </message>
    <message>
        <source>&amp;Select file</source>
        <translation>&amp;Choisir un fichier</translation>
    </message>
    <message>
        <source>&amp;Setting</source>
        <translation>&amp;Paramètres</translation>
    </message>
    <message>
        <source>&amp;Scan new COM Ports</source>
        <translation>&amp;Rechercher les nouveaux ports COM</translation>
    </message>
    <message>
        <source>&amp;Serial Port Settings</source>
        <translation>Paramètres du port &amp;série</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>&amp;Aide</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>À &amp;propos</translation>
    </message>
    <message>
        <source>Using USB Port</source>
        <translation>Port USB utilisé</translation>
    </message>
    <message>
        <source>Please select a COM Port!</source>
        <translation>Veuillez choisir un port COM !</translation>
    </message>
    <message>
        <source>Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS</source>
        <translation>Port série %1 utilisé, 19200 bit/s, bits de données : 8, bits d'arrêt : 2, RTS/CTS</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but you may not open it: add your user to the group "%3" that owns it (sudo usermod -aG %3 $USER), then log in again.</source>
        <translation>%1 (%2) est présent, mais vous n'avez pas le droit de l'ouvrir : ajoutez votre utilisateur au groupe « %3 » qui le possède (sudo usermod -aG %3 $USER), puis reconnectez-vous.</translation>
    </message>
    <message>
        <source>%1 (%2) is in use by another program.</source>
        <translation>%1 (%2) est utilisé par un autre programme.</translation>
    </message>
    <message>
        <source>%1 (linked as %2)</source>
        <translation>%1 (lié sous le nom %2)</translation>
    </message>
    <message>
        <source>Maker: %1</source>
        <translation>Fabricant : %1</translation>
    </message>
    <message>
        <source>Serial number: %1</source>
        <translation>Numéro de série : %1</translation>
    </message>
    <message>
        <source>USB path: %1</source>
        <translation>Chemin USB : %1</translation>
    </message>
    <message>
        <source>COMn is /dev/comN when that exists (an explicit link always wins). Otherwise COM1 to COM4 are the built-in ports /dev/ttyS0 to /dev/ttyS3, and COM5 to COM9 are the USB and ACM serial adapters (/dev/ttyUSB*, /dev/ttyACM*) in the order of their /dev/serial/by-path names, or else of their names (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). A device that a /dev/comN link points to gets no second number.</source>
        <translation>COMn est /dev/comN s'il existe (un lien explicite l'emporte toujours). Sinon, COM1 à COM4 sont les ports intégrés /dev/ttyS0 à /dev/ttyS3, et COM5 à COM9 les adaptateurs série USB et ACM (/dev/ttyUSB*, /dev/ttyACM*) dans l'ordre de leurs noms sous /dev/serial/by-path, ou à défaut de leurs noms (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). Un périphérique vers lequel pointe un lien /dev/comN ne reçoit pas de second numéro.</translation>
    </message>
    <message>
        <source>Please select a COM Port first!</source>
        <translation>Veuillez d'abord choisir un port COM !</translation>
    </message>
    <message>
        <source>Aborted by User!</source>
        <translation>Interrompu par l'utilisateur !</translation>
    </message>
    <message>
        <source>USB Error! Please check the USB cable again!</source>
        <translation>Erreur USB ! Veuillez vérifier le câble USB !</translation>
    </message>
    <message>
        <source>Do not TURN OFF the machine now!</source>
        <translation>N'ÉTEIGNEZ PAS la machine maintenant !</translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Envoi</translation>
    </message>
    <message>
        <source>Flash memory is programming! Please wait</source>
        <translation>La mémoire flash est en cours de programmation ! Veuillez patienter</translation>
    </message>
    <message>
        <source>The firmware file "%1" cannot be read: %2.</source>
        <translation>Le fichier du micrologiciel « %1 » ne peut pas être lu : %2.</translation>
    </message>
    <message>
        <source>The transfer stopped after %1 of %2 bytes: the machine does not have the whole firmware. Check the connection and send the file again.</source>
        <translation>Le transfert s'est arrêté après %1 octets sur %2 : la machine n'a pas tout le micrologiciel. Vérifiez la connexion et envoyez de nouveau le fichier.</translation>
    </message>
    <message>
        <source>Transfer failed after %1 of %2 bytes!</source>
        <translation>Échec du transfert après %1 octets sur %2 !</translation>
    </message>
    <message>
        <source>The firmware file "%1" changed while it was sent: %2 bytes were sent, the check found %3. Send the file again.</source>
        <translation>Le fichier du micrologiciel « %1 » a changé pendant l'envoi : %2 octets ont été envoyés, la vérification en a trouvé %3. Envoyez de nouveau le fichier.</translation>
    </message>
    <message>
        <source>it changed since it was checked (rewritten, grown, shrunk or replaced)</source>
        <translation>il a changé depuis sa vérification (réécrit, agrandi, réduit ou remplacé)</translation>
    </message>
    <message>
        <source>The firmware file changed while it was sent!</source>
        <translation>Le fichier du micrologiciel a changé pendant l'envoi !</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file changed since it was checked.</source>
        <translation>Rien n'a été envoyé : le fichier du micrologiciel a changé depuis sa vérification.</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file cannot be read.</source>
        <translation>Rien n'a été envoyé : le fichier du micrologiciel ne peut pas être lu.</translation>
    </message>
    <message>
        <source>%1 took no data for %2 seconds while %3 bytes waited: the port, or the adapter or cable behind it, does not pass data on.</source>
        <translation>%1 n'a accepté aucune donnée pendant %2 secondes alors que %3 octets attendaient : le port, ou l'adaptateur ou le câble derrière lui, ne transmet pas les données.</translation>
    </message>
    <message>
        <source>the port was closed</source>
        <translation>le port a été fermé</translation>
    </message>
    <message>
        <source>%1 could not be opened! Nothing was sent.</source>
        <translation>%1 n'a pas pu être ouvert ! Rien n'a été envoyé.</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used (%2). The machine's USB driver library (FTDI D2XX) must be installed to send over USB, or on Linux libftdi (Debian package libftdi1-2).</source>
        <translation>La bibliothèque de pilote USB %1 ne peut pas être utilisée (%2). Pour envoyer par USB, la bibliothèque de pilote USB de la machine (FTDI D2XX) doit être installée, ou sous Linux libftdi (paquet Debian libftdi1-2).</translation>
    </message>
    <message>
        <source>USB driver library missing! Nothing was sent.</source>
        <translation>Bibliothèque de pilote USB manquante ! Rien n'a été envoyé.</translation>
    </message>
    <message>
        <source>No FTDI USB device was found (%1). Is the machine connected by its USB cable and switched on?</source>
        <translation>Aucun périphérique USB FTDI n'a été trouvé (%1). La machine est-elle branchée par son câble USB et allumée ?</translation>
    </message>
    <message>
        <source>%1 is in use by another program (%2). Close the program that holds it and try again.</source>
        <translation>%1 est utilisé par un autre programme (%2). Fermez le programme qui le détient et réessayez.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again.</source>
        <translation>Permission refusée sur %1 (%2). Donnez l'accès à l'utilisateur avec la règle udev
%3
(le paquet du programme l'installe sous /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules ; sinon, placez-la dans un fichier sous /etc/udev/rules.d/), puis exécutez « sudo udevadm control --reload &amp;&amp; sudo udevadm trigger » ou rebranchez la machine.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again, or make the user a member of the group "%4", which owns the device, and log in again.</source>
        <translation>Permission refusée sur %1 (%2). Donnez l'accès à l'utilisateur avec la règle udev
%3
(le paquet du programme l'installe sous /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules ; sinon, placez-la dans un fichier sous /etc/udev/rules.d/), puis exécutez « sudo udevadm control --reload &amp;&amp; sudo udevadm trigger » ou rebranchez la machine, ou ajoutez l'utilisateur au groupe « %4 », propriétaire du périphérique, et reconnectez-vous.</translation>
    </message>
    <message>
        <source>The machine's USB chip (%1) is held by the kernel's serial driver ftdi_sio%2, and FTDI's D2XX library cannot open it while that driver holds it.</source>
        <translation>La puce USB de la machine (%1) est tenue par le pilote série ftdi_sio du noyau%2, et la bibliothèque D2XX de FTDI ne peut pas l'ouvrir tant que ce pilote la tient.</translation>
    </message>
    <message>
        <source>FTDI's D2XX library cannot open a USB chip while the kernel's serial driver ftdi_sio holds it, and with %1 FTDI USB devices attached (%2) it is not known which one is the machine, so none is taken from that driver. Unplug the other FTDI devices and send again.</source>
        <translation>La bibliothèque D2XX de FTDI ne peut pas ouvrir une puce USB tenue par le pilote série ftdi_sio du noyau, et avec %1 périphériques USB FTDI branchés (%2), on ne sait pas lequel est la machine : aucun n'est donc retiré à ce pilote. Débranchez les autres périphériques FTDI et envoyez de nouveau.</translation>
    </message>
    <message>
        <source>libftdi, which takes the chip over from that driver, cannot be used (%1). Install it (Debian package libftdi1-2) and send again, or unload the driver with "sudo rmmod ftdi_sio" and send again.</source>
        <translation>libftdi, qui reprend la puce à ce pilote, ne peut pas être utilisé (%1). Installez-le (paquet Debian libftdi1-2) et envoyez de nouveau, ou déchargez le pilote avec « sudo rmmod ftdi_sio » et envoyez de nouveau.</translation>
    </message>
    <message>
        <source>libftdi could not take it over either: %1</source>
        <translation>libftdi n'a pas pu la reprendre non plus : %1</translation>
    </message>
    <message>
        <source>The USB device could not be opened (%1).</source>
        <translation>Le périphérique USB n'a pas pu être ouvert (%1).</translation>
    </message>
    <message>
        <source>The USB device was opened but could not be set up (%1).</source>
        <translation>Le périphérique USB a été ouvert mais n'a pas pu être configuré (%1).</translation>
    </message>
    <message>
        <source>The machine kept sending data that nothing reads.</source>
        <translation>La machine a continué d'envoyer des données que rien ne lit.</translation>
    </message>
    <message>
        <source>The machine took only %1 of %2 bytes of a chunk.</source>
        <translation>La machine n'a accepté que %1 octets sur %2 d'un bloc.</translation>
    </message>
    <message>
        <source>No firmware file is selected.</source>
        <translation>Aucun fichier de micrologiciel n'est choisi.</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>le fichier est vide</translation>
    </message>
    <message>
        <source>it changed while it was read (is it still being written?); try again when it is complete</source>
        <translation>il a changé pendant sa lecture (est-il encore en cours d'écriture ?) ; réessayez lorsqu'il sera complet</translation>
    </message>
    <message>
        <source>it is %1, not a regular file; only a regular file can be sent</source>
        <translation>c'est %1, pas un fichier ordinaire ; seul un fichier ordinaire peut être envoyé</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>un dossier</translation>
    </message>
    <message>
        <source>a named pipe (FIFO)</source>
        <translation>un tube nommé (FIFO)</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>un périphérique en mode caractère</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>un périphérique en mode bloc</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>un socket</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>un fichier spécial</translation>
    </message>
    <message>
        <source>A firmware update is running. Cutting it off now can leave the machine without working firmware.</source>
        <translation>Une mise à jour du micrologiciel est en cours. L'interrompre maintenant peut laisser la machine sans micrologiciel fonctionnel.</translation>
    </message>
    <message>
        <source>Error - Rirozidoriviv</source>
        <translation>Erreur - Rirozidoriviv</translation>
    </message>
    <message>
        <source>QVX firmware file is incorrect! Please select another one.</source>
        <translation>Le fichier de micrologiciel QVX est incorrect ! Veuillez en choisir un autre.</translation>
    </message>
    <message>
        <source>RirozIdoriviv - version 1.01</source>
        <translation>RirozIdoriviv - version 1.01</translation>
    </message>
    <message>
        <source>Written by the Flash Firmware team</source>
        <translation>Écrit par l'équipe Flash Firmware</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>Rirozidoriviv - COM Port Settings</source>
        <translation>Rirozidoriviv - Paramètres du port COM</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>n° de série %1</translation>
    </message>
    <message>
        <source>%1 was plugged in.</source>
        <translation>%1 a été branché.</translation>
    </message>
    <message>
        <source>%1 was unplugged.</source>
        <translation>%1 a été débranché.</translation>
    </message>
    <message>
        <source>ModemManager is running and probes new serial adapters such as %1 with modem commands, holding the port meanwhile. Keep it away from the adapter with the udev rule ENV{ID_MM_DEVICE_IGNORE}="1" (the program's package sets it for the machine's FTDI chip 0403:6001), or stop it with "sudo systemctl stop ModemManager" if no modem is used.</source>
        <translation>ModemManager est en cours d'exécution et sonde les nouveaux adaptateurs série tels que %1 avec des commandes de modem, en tenant le port pendant ce temps. Tenez-le à l'écart de l'adaptateur avec la règle udev ENV{ID_MM_DEVICE_IGNORE}="1" (le paquet du programme la pose pour la puce FTDI 0403:6001 de la machine), ou arrêtez-le avec « sudo systemctl stop ModemManager » si aucun modem n'est utilisé.</translation>
    </message>
    <message>
        <source>BRLTTY is running, and its udev rules take adapters of the kind %1 (USB %2) for braille displays, which makes the port vanish. If no braille display is used: "sudo systemctl mask brltty-udev.service brltty.service" (or remove the brltty package), then plug the adapter in again.</source>
        <translation>BRLTTY est en cours d'exécution et ses règles udev prennent les adaptateurs du type %1 (USB %2) pour des afficheurs braille, ce qui fait disparaître le port. Si aucun afficheur braille n'est utilisé : « sudo systemctl mask brltty-udev.service brltty.service » (ou supprimez le paquet brltty), puis rebranchez l'adaptateur.</translation>
    </message>
    <message>
        <source>You were added to the group "%1" after this login session started: log out and in again.</source>
        <translation>Vous avez été ajouté au groupe « %1 » après le début de cette session : déconnectez-vous puis reconnectez-vous.</translation>
    </message>
    <message>
        <source>the port is in use by process %1, which now runs %2, though the lock file %3 names %4; if %4 has ended, delete the lock file</source>
        <translation>le port est utilisé par le processus %1, qui exécute maintenant %2, bien que le fichier de verrou %3 nomme %4 ; si %4 est terminé, supprimez le fichier de verrou</translation>
    </message>
    <message>
        <source>%1 is held by %2 (process %3).</source>
        <translation>%1 est tenu par %2 (processus %3).</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>un autre programme</translation>
    </message>
    <message>
        <source>The session bus at %1 does not answer in time; the window starts without accessibility.</source>
        <translation>Le bus de session à %1 ne répond pas à temps ; la fenêtre démarre sans accessibilité.</translation>
    </message>
    <message>
        <source>Asking the USB device for its status failed (%1).</source>
        <translation>La demande d'état au périphérique USB a échoué (%1).</translation>
    </message>
    <message>
        <source>Writing %1 bytes to the USB device failed (%2).</source>
        <translation>L'écriture de %1 octets vers le périphérique USB a échoué (%2).</translation>
    </message>
    <message>
        <source>Earlier, when the transfer began: %1 Sending went on all the same.</source>
        <translation>Auparavant, au début du transfert : %1 L'envoi s'est poursuivi malgré tout.</translation>
    </message>
    <message>
        <source>FTDI chip</source>
        <translation>Puce FTDI</translation>
    </message>
    <message>
        <source>, serial number %1</source>
        <translation>, numéro de série %1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(aucun)</translation>
    </message>
    <message>
        <source>, USB path %1</source>
        <translation>, chemin USB %1</translation>
    </message>
    <message>
        <source>QVX - Flash Firmware - USB Port</source>
        <translation>QVX - Flash Firmware - Port USB</translation>
    </message>
    <message>
        <source>Several FTDI USB chips are attached. Which one is the machine? The firmware goes only to the chip chosen here.</source>
        <translation>Plusieurs puces USB FTDI sont branchées. Laquelle est la machine ? Le micrologiciel n'est envoyé qu'à la puce choisie ici.</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips are attached, and it is not known which one is the machine, so nothing was sent. Name the machine's chip by its serial number with --port usb:SERIAL, or by its USB path with --port usb@PATH, as listed here:
%2</source>
        <translation>%1 puces USB FTDI sont branchées et on ne sait pas laquelle est la machine : rien n'a donc été envoyé. Désignez la puce de la machine par son numéro de série avec --port usb:SERIAL, ou par son chemin USB avec --port usb@PATH, comme indiqué ici :
%2</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips carry the serial number %2, so it does not tell which one is the machine, and nothing was sent. Name the machine's chip by its USB path with --port usb@PATH:
%3</source>
        <translation>%1 puces USB FTDI portent le numéro de série %2 : il ne permet donc pas de savoir laquelle est la machine, et rien n'a été envoyé. Désignez la puce de la machine par son chemin USB avec --port usb@PATH :
%3</translation>
    </message>
    <message>
        <source>No FTDI USB chip is plugged in at USB path %1. Is the machine connected there by its USB cable and switched on?</source>
        <translation>Aucune puce USB FTDI n'est branchée au chemin USB %1. La machine y est-elle branchée par son câble USB et allumée ?</translation>
    </message>
    <message>
        <source>The FTDI USB chip at USB path %1 cannot be opened by its place: the driver library names places only up to bus and port 15.</source>
        <translation>La puce USB FTDI au chemin USB %1 ne peut pas être ouverte par son emplacement : la bibliothèque de pilote ne désigne les emplacements que jusqu'au bus et au port 15.</translation>
    </message>
    <message>
        <source>No FTDI USB chip with the serial number %1 is attached (%2). Is the machine connected by its USB cable and switched on?</source>
        <translation>Aucune puce USB FTDI portant le numéro de série %1 n'est branchée (%2). La machine est-elle branchée par son câble USB et allumée ?</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot open a chip by its serial number or its place (it lacks FT_OpenEx). Unplug the other FTDI USB chips and send again without naming one.</source>
        <translation>La bibliothèque de pilote USB %1 ne peut pas ouvrir une puce par son numéro de série ni par son emplacement (FT_OpenEx lui manque). Débranchez les autres puces USB FTDI et envoyez de nouveau sans en désigner une.</translation>
    </message>
    <message>
        <source>The chip chosen has neither a serial number of its own nor a known USB path, so it cannot be told from the others. Unplug the other FTDI USB chips and send again.</source>
        <translation>La puce choisie n'a ni numéro de série propre ni chemin USB connu : on ne peut donc pas la distinguer des autres. Débranchez les autres puces USB FTDI et envoyez de nouveau.</translation>
    </message>
    <message>
        <source>The FTDI USB chip chosen before is no longer attached. Which one is the machine now?</source>
        <translation>La puce USB FTDI choisie auparavant n'est plus branchée. Laquelle est la machine maintenant ?</translation>
    </message>
    <message>
        <source>%1 cannot be loaded: %2</source>
        <translation>%1 ne peut pas être chargé : %2</translation>
    </message>
    <message>
        <source>%1 lacks %2</source>
        <translation>%2 manque dans %1</translation>
    </message>
    <message>
        <source>SHA-256: %1</source>
        <translation>SHA-256 : %1</translation>
    </message>
    <message>
        <source>The SHA-256 of %1 is
%2
but %3 gives
%4
This is not the image that was published.</source>
        <translation>Le SHA-256 de %1 est
%2
mais %3 indique
%4
Ce n'est pas l'image qui a été publiée.</translation>
    </message>
    <message>
        <source>The SHA-256 matches %1.</source>
        <translation>Le SHA-256 correspond à %1.</translation>
    </message>
    <message>
        <source>The checksum file %1 cannot be used: %2</source>
        <translation>Le fichier de somme de contrôle %1 ne peut pas être utilisé : %2</translation>
    </message>
    <message>
        <source>line %1 is not a SHA-256 line ("HASH  NAME", "SHA256 (NAME) = HASH" or the hash alone)</source>
        <translation>la ligne %1 n'est pas une ligne SHA-256 (« HASH  NAME », « SHA256 (NAME) = HASH » ou le hachage seul)</translation>
    </message>
    <message>
        <source>it holds no checksum</source>
        <translation>il ne contient aucune somme de contrôle</translation>
    </message>
    <message>
        <source>it is far too large for a checksum file</source>
        <translation>il est bien trop grand pour un fichier de somme de contrôle</translation>
    </message>
    <message>
        <source>it has no line for %1</source>
        <translation>il n'a pas de ligne pour %1</translation>
    </message>
    <message>
        <source>it is for %1, not for %2</source>
        <translation>il est pour %1, pas pour %2</translation>
    </message>
    <message>
        <source>it is a link to %1, which cannot be reached: %2</source>
        <translation>c'est un lien vers %1, qui est inaccessible : %2</translation>
    </message>
    <message>
        <source>Send it anyway?</source>
        <translation>L'envoyer quand même ?</translation>
    </message>
    <message>
        <source>The SHA-256 of %1 is still being computed, to compare it with the checksum file beside it. Press Send again in a moment.</source>
        <translation>Le SHA-256 de %1 est encore en cours de calcul, pour le comparer au fichier de somme de contrôle placé à côté. Appuyez de nouveau sur Envoyer dans un instant.</translation>
    </message>
    <message>
        <source>The firmware file to choose at the start.</source>
        <translation>Le fichier de micrologiciel à choisir au démarrage.</translation>
    </message>
    <message>
        <source>one firmware file at a time</source>
        <translation>un seul fichier de micrologiciel à la fois</translation>
    </message>
    <message>
        <source>Flash History...</source>
        <translation>Historique des flashages...</translation>
    </message>
    <message>
        <source>Flash History</source>
        <translation>Historique des flashages</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Ouvrir le dossier</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written (%2); flashing goes on without it.</source>
        <translation>L'historique des flashages %1 ne peut pas être écrit (%2) ; le flashage continue sans lui.</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Quand</translation>
    </message>
    <message>
        <source>Ending</source>
        <translation>Issue</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Machine serial</source>
        <translation>N° de série de la machine</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Nom du fichier</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Octets</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Secondes</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programme</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Périphérique</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Terminé</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Échoué</translation>
    </message>
    <message>
        <source>Filter by file, port, ending or serial number</source>
        <translation>Filtrer par fichier, port, issue ou numéro de série</translation>
    </message>
    <message>
        <source>Reading the flash history...</source>
        <translation>Lecture de l'historique des flashages...</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 octets sur %2</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>le dossier %1 ne peut pas être créé : %2</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is not followed</source>
        <translation>c'est un lien symbolique, qui n'est pas suivi</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>ce n'est pas un fichier ordinaire</translation>
    </message>
    <message>
        <source>it belongs to another user (user id %1)</source>
        <translation>il appartient à un autre utilisateur (identifiant %1)</translation>
    </message>
    <message>
        <source>the disk did not take the row within %1 seconds</source>
        <translation>le disque n'a pas accepté la ligne en %1 secondes</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read: %2</source>
        <translation>L'historique des flashages %1 ne peut pas être lu : %2</translation>
    </message>
    <message>
        <source>No transfer has been recorded yet in %1.</source>
        <translation>Aucun transfert n'a encore été enregistré dans %1.</translation>
    </message>
    <message>
        <source>The program ended during the transfer.</source>
        <translation>Le programme s'est terminé pendant le transfert.</translation>
    </message>
    <message>
        <source>The program ended during the programming wait; the machine had the whole image.</source>
        <translation>Le programme s'est terminé pendant l'attente de programmation ; la machine avait toute l'image.</translation>
    </message>
    <message>
        <source>The file name is longer than %1 characters:
%2</source>
        <translation>Le nom du fichier dépasse %1 caractères :
%2</translation>
    </message>
    <message>
        <source>where the machine is attached; repeat it to flash the image into several machines at once (default: the ports in FLASH_FIRMWARE_PORT, separated by commas, else usb)</source>
        <translation>où la machine est branchée ; répétée, l'option écrit l'image dans plusieurs machines à la fois (par défaut : les ports de FLASH_FIRMWARE_PORT, séparés par des virgules, sinon usb)</translation>
    </message>
    <message>
        <source>the FTDI USB chip with that serial number, needed when several are attached (--list-ports shows them)</source>
        <translation>la puce USB FTDI de ce numéro de série, nécessaire quand plusieurs sont branchées (--list-ports les affiche)</translation>
    </message>
    <message>
        <source>the FTDI USB chip plugged in at that USB path, as usb@1-1.2: for chips whose serial number is missing or shared (--list-ports names them so)</source>
        <translation>la puce USB FTDI branchée à ce chemin USB, comme usb@1-1.2 : pour les puces sans numéro de série ou à numéro partagé (--list-ports les nomme ainsi)</translation>
    </message>
    <message>
        <source>the serial device at PATH, as /dev/ttyUSB0 or a stable /dev/serial/by-id/... link (--list-ports shows them); a path that is not a character device is a usage error</source>
        <translation>le périphérique série à PATH, comme /dev/ttyUSB0 ou un lien stable /dev/serial/by-id/... (--list-ports les affiche) ; un chemin qui n'est pas un périphérique caractère est une erreur d'utilisation</translation>
    </message>
    <message>
        <source>station mode: wait for a machine on each port, flash it, wait until it is unplugged, and start over; Ctrl+C ends with a tally</source>
        <translation>mode station : attendre une machine sur chaque port, la flasher, attendre qu'elle soit débranchée, et recommencer ; Ctrl+C termine avec un bilan</translation>
    </message>
    <message>
        <source>station mode: a machine is flashed once its port has been there and unchanged this long, and the next one comes after a removal this long (default: 1)</source>
        <translation>mode station : une machine est flashée quand son port est présent et inchangé depuis ce temps, et la suivante vient après un retrait aussi long (par défaut : 1)</translation>
    </message>
    <message>
        <source>JSON Lines on standard output, one object per event (see the manual page); messages on standard error</source>
        <translation>JSON Lines sur la sortie standard, un objet par événement (voir la page de manuel) ; messages sur la sortie d'erreur</translation>
    </message>
    <message>
        <source>print only failures and endings (and the table of several ports): no progress, no fingerprint, nothing while waiting</source>
        <translation>n'afficher que les échecs et les issues (et le tableau de plusieurs ports) : ni progression, ni empreinte, rien pendant l'attente</translation>
    </message>
    <message>
        <source>print each step too, after the seconds since the start: the port's lock taken and released, opened, line settings applied, drained, closed, and every USB library call that fails with its status</source>
        <translation>afficher aussi chaque étape, après les secondes depuis le début : verrou du port pris et relâché, ouvert, réglages de ligne appliqués, vidé, fermé, et chaque appel de la bibliothèque USB qui échoue avec son statut</translation>
    </message>
    <message>
        <source>send a file of another size without asking</source>
        <translation>envoyer un fichier d'une autre taille sans demander</translation>
    </message>
    <message>
        <source>check everything up to the first byte (the file, its checksums, each port opened and closed, the USB chip), say what would be sent where, and send nothing; the exit status is the one a real run would have by then</source>
        <translation>tout vérifier jusqu'au premier octet (le fichier, ses sommes de contrôle, chaque port ouvert et fermé, la puce USB), dire ce qui serait envoyé où, et ne rien envoyer ; le code de sortie est celui qu'aurait une vraie exécution à ce stade</translation>
    </message>
    <message>
        <source>send FILE only if its SHA-256 is HEX (as its maker published it)</source>
        <translation>n'envoyer FILE que si son SHA-256 est HEX (tel que publié par son fabricant)</translation>
    </message>
    <message>
        <source>list the serial ports (with their stable paths) and the USB chips</source>
        <translation>lister les ports série (avec leurs chemins stables) et les puces USB</translation>
    </message>
    <message>
        <source>print the last N transfers of the flash history (20)</source>
        <translation>afficher les N derniers transferts de l'historique de flashage (20)</translation>
    </message>
    <message>
        <source>look for serial devices in DIR instead of /dev (also the environment variable FLASH_FIRMWARE_DEVICE_DIR), for example a folder of links to pseudo-terminals</source>
        <translation>chercher les périphériques série dans DIR au lieu de /dev (aussi la variable d'environnement FLASH_FIRMWARE_DEVICE_DIR), par exemple un dossier de liens vers des pseudo-terminaux</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>afficher cette aide</translation>
    </message>
    <message>
        <source>show the program's name and version</source>
        <translation>afficher le nom et la version du programme</translation>
    </message>
    <message>
        <source>Nothing was sent.</source>
        <translation>Rien n'a été envoyé.</translation>
    </message>
    <message>
        <source>Give --yes to send it anyway.</source>
        <translation>Ajoutez --yes pour l'envoyer quand même.</translation>
    </message>
    <message>
        <source>Dry run: nothing was sent.</source>
        <translation>Essai à blanc : rien n'a été envoyé.</translation>
    </message>
    <message>
        <source>Try 'flash-firmware-cli --help'.</source>
        <translation>Essayez 'flash-firmware-cli --help'.</translation>
    </message>
    <message>
        <source>Sending %1 (%2 bytes) to %3</source>
        <translation>Envoi de %1 (%2 octets) vers %3</translation>
    </message>
    <message>
        <source>%1% %2 of %3 bytes in %4 seconds</source>
        <translation>%1 % %2 sur %3 octets en %4 secondes</translation>
    </message>
    <message>
        <source> %1 of %2 bytes</source>
        <translation> %1 sur %2 octets</translation>
    </message>
    <message>
        <source>, %1 s</source>
        <translation>, %1 s</translation>
    </message>
    <message>
        <source>, %1 s left</source>
        <translation>, reste %1 s</translation>
    </message>
    <message>
        <source>The machine is programming its flash.</source>
        <translation>La machine programme sa mémoire flash.</translation>
    </message>
    <message>
        <source>Programming: %1 s left</source>
        <translation>Programmation : reste %1 s</translation>
    </message>
    <message>
        <source>Stopping after the chunk under way...</source>
        <translation>Arrêt après le bloc en cours...</translation>
    </message>
    <message>
        <source>opening</source>
        <translation>ouverture</translation>
    </message>
    <message>
        <source>sending</source>
        <translation>envoi</translation>
    </message>
    <message>
        <source>programming its flash</source>
        <translation>programme sa mémoire flash</translation>
    </message>
    <message>
        <source>stopping after the chunk under way</source>
        <translation>arrêt après le bloc en cours</translation>
    </message>
    <message>
        <source>Ready: a real run would send %1 (%2 bytes) to %3</source>
        <translation>Prêt : une vraie exécution enverrait %1 (%2 octets) vers %3</translation>
    </message>
    <message>
        <source>machine attached: %1</source>
        <translation>machine branchée : %1</translation>
    </message>
    <message>
        <source>waiting for a machine</source>
        <translation>attente d'une machine</translation>
    </message>
    <message>
        <source>waiting for the next machine</source>
        <translation>attente de la machine suivante</translation>
    </message>
    <message>
        <source>waiting until the machine is unplugged</source>
        <translation>attente du débranchement de la machine</translation>
    </message>
    <message>
        <source>not ready: %1
trying again in a second</source>
        <translation>pas prêt : %1
nouvel essai dans une seconde</translation>
    </message>
    <message>
        <source>not ready: %1
trying again when the port changes</source>
        <translation>pas prêt : %1
nouvel essai quand le port changera</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed, %3 stopped</source>
        <translation>%1 terminé(s), %2 en échec, %3 arrêté(s)</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed</source>
        <translation>%1 terminé(s), %2 en échec</translation>
    </message>
    <message>
        <source>lock taken: %1</source>
        <translation>verrou pris : %1</translation>
    </message>
    <message>
        <source>lock released: %1</source>
        <translation>verrou relâché : %1</translation>
    </message>
    <message>
        <source>opened</source>
        <translation>ouvert</translation>
    </message>
    <message>
        <source>opened %1</source>
        <translation>%1 ouvert</translation>
    </message>
    <message>
        <source>line settings applied: %1</source>
        <translation>réglages de ligne appliqués : %1</translation>
    </message>
    <message>
        <source>drained: every byte of %1 is on the line</source>
        <translation>vidé : chaque octet de %1 est sur la ligne</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>fermé</translation>
    </message>
    <message>
        <source>closed %1</source>
        <translation>%1 fermé</translation>
    </message>
    <message>
        <source>USB library: %1</source>
        <translation>bibliothèque USB : %1</translation>
    </message>
    <message>
        <source>Stable path: %1</source>
        <translation>Chemin stable : %1</translation>
    </message>
    <message>
        <source>USB  no FTDI chip attached</source>
        <translation>USB  aucune puce FTDI branchée</translation>
    </message>
    <message>
        <source>USB  no driver library: %1</source>
        <translation>USB  aucune bibliothèque de pilote : %1</translation>
    </message>
    <message>
        <source>USB  driver: %1</source>
        <translation>USB  pilote : %1</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (a folder)</source>
        <translation>--port %1 n'est pas un périphérique série (un dossier)</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (not a character device)</source>
        <translation>--port %1 n'est pas un périphérique série (pas un périphérique caractère)</translation>
    </message>
    <message>
        <source>--port %1 and --port %2 are the same device %3; one machine per port</source>
        <translation>--port %1 et --port %2 sont le même périphérique %3 ; une machine par port</translation>
    </message>
    <message>
        <source>--port %1 is named twice; one machine per port</source>
        <translation>--port %1 est nommé deux fois ; une machine par port</translation>
    </message>
    <message>
        <source>--port usb cannot go with another USB port; name each chip by usb:SERIAL or usb@PATH</source>
        <translation>--port usb ne va pas avec un autre port USB ; nommez chaque puce par usb:SERIAL ou usb@PATH</translation>
    </message>
    <message>
        <source>%1 is "%2": </source>
        <translation>%1 vaut « %2 » : </translation>
    </message>
    <message>
        <source>--dry-run goes with a transfer, not with --wait, --list-ports or --history</source>
        <translation>--dry-run va avec un transfert, pas avec --wait, --list-ports ou --history</translation>
    </message>
    <message>
        <source>--quiet and --verbose do not go together</source>
        <translation>--quiet et --verbose ne vont pas ensemble</translation>
    </message>
    <message>
        <source>--settle goes with --wait</source>
        <translation>--settle va avec --wait</translation>
    </message>
    <message>
        <source>--settle takes a number of seconds from 0 to 60, not "%1"</source>
        <translation>--settle prend un nombre de secondes de 0 à 60, pas « %1 »</translation>
    </message>
    <message>
        <source>--list-ports and --wait do not go together</source>
        <translation>--list-ports et --wait ne vont pas ensemble</translation>
    </message>
    <message>
        <source>--expect-sha256 takes 64 hexadecimal digits, not "%1"</source>
        <translation>--expect-sha256 prend 64 chiffres hexadécimaux, pas « %1 »</translation>
    </message>
    <message>
        <source>--history takes at most one number</source>
        <translation>--history prend au plus un nombre</translation>
    </message>
    <message>
        <source>--history takes a number of rows, not "%1"</source>
        <translation>--history prend un nombre de lignes, pas « %1 »</translation>
    </message>
    <message>
        <source>--list-ports takes no file</source>
        <translation>--list-ports ne prend pas de fichier</translation>
    </message>
    <message>
        <source>no firmware file given</source>
        <translation>aucun fichier de micrologiciel indiqué</translation>
    </message>
    <message>
        <source>%1 %2 of %3 bytes went out; the machine does not have the whole firmware.</source>
        <translation>%1 %2 octets sur %3 sont partis ; la machine n'a pas tout le micrologiciel.</translation>
    </message>
    <message>
        <source>stopped, %1 of %2 bytes went out</source>
        <translation>arrêté, %1 octets sur %2 partis</translation>
    </message>
    <message>
        <source>%1 The machine has the whole firmware and is programming its flash; wait half a minute before turning it off.</source>
        <translation>%1 La machine a tout le micrologiciel et programme sa mémoire flash ; attendez une demi-minute avant de l'éteindre.</translation>
    </message>
    <message>
        <source>stopped in the programming wait</source>
        <translation>arrêté pendant l'attente de programmation</translation>
    </message>
    <message>
        <source>several FTDI chips; none named</source>
        <translation>plusieurs puces FTDI ; aucune nommée</translation>
    </message>
    <message>
        <source>several FTDI chips carry this serial number</source>
        <translation>plusieurs puces FTDI portent ce numéro de série</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 sur %2</translation>
    </message>
    <message>
        <source>held by ftdi_sio as %1</source>
        <translation>tenue par ftdi_sio en tant que %1</translation>
    </message>
    <message>
        <source>--port usb: takes the serial number of an FTDI chip, not "%1"</source>
        <translation>--port usb: prend le numéro de série d'une puce FTDI, pas « %1 »</translation>
    </message>
    <message>
        <source>--port usb@ takes the USB path of an FTDI chip as --list-ports shows it (as usb@1-1.2), not "%1"</source>
        <translation>--port usb@ prend le chemin USB d'une puce FTDI tel que --list-ports l'affiche (comme usb@1-1.2), pas « %1 »</translation>
    </message>
    <message>
        <source>--port takes a device path without control characters</source>
        <translation>--port prend un chemin de périphérique sans caractères de contrôle</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not "%1"</source>
        <translation>--port prend usb, usb:SERIAL, usb@PATH, COM1 à COM9 ou un chemin de périphérique (comme /dev/ttyUSB0), pas « %1 »</translation>
    </message>
    <message>
        <source>the USB device</source>
        <translation>le périphérique USB</translation>
    </message>
    <message>
        <source>the USB chip %1</source>
        <translation>la puce USB %1</translation>
    </message>
    <message>
        <source>the USB chip at %1</source>
        <translation>la puce USB sur %1</translation>
    </message>
    <message>
        <source>Finished in %1 seconds!</source>
        <translation>Terminé en %1 secondes !</translation>
    </message>
    <message>
        <source>Finished in %1 minutes!</source>
        <translation>Terminé en %1 minutes !</translation>
    </message>
    <message>
        <source>Numbers of available COM Port:%1</source>
        <translation>Nombre de ports COM disponibles :%1</translation>
    </message>
    <message>
        <source>Website: %1</source>
        <translation>Site web : %1</translation>
    </message>
    <message>
        <source>a status the library does not document</source>
        <translation>un état que la bibliothèque ne documente pas</translation>
    </message>
    <message>
        <source>Windows error %1</source>
        <translation>erreur Windows %1</translation>
    </message>
    <message>
        <source>it lacks %1</source>
        <translation>%1 lui manque</translation>
    </message>
    <message>
        <source>libftdi is not to be used</source>
        <translation>libftdi ne doit pas être utilisé</translation>
    </message>
    <message>
        <source>the USB device %1</source>
        <translation>le périphérique USB %1</translation>
    </message>
    <message>
        <source>0403:%1 at USB port %2%3</source>
        <translation>0403:%1 sur le port USB %2%3</translation>
    </message>
    <message>
        <source>, held by ftdi_sio</source>
        <translation>, tenue par ftdi_sio</translation>
    </message>
    <message>
        <source>FTDI 0403:%1 at USB port %2</source>
        <translation>FTDI 0403:%1 sur le port USB %2</translation>
    </message>
    <message>
        <source> (it shows as %1)</source>
        <translation> (elle apparaît comme %1)</translation>
    </message>
    <message>
        <source>The USB device %1</source>
        <translation>Le périphérique USB %1</translation>
    </message>
    <message>
        <source>The USB device</source>
        <translation>Le périphérique USB</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>aucune raison donnée</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>erreur d'entrée/sortie</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>accès refusé</translation>
    </message>
    <message>
        <source>no such device: it may have been unplugged or switched off</source>
        <translation>périphérique introuvable : il a peut-être été débranché ou éteint</translation>
    </message>
    <message>
        <source>the device is busy</source>
        <translation>le périphérique est occupé</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>délai dépassé</translation>
    </message>
    <message>
        <source>the endpoint stalled</source>
        <translation>le point de terminaison est bloqué</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>mémoire insuffisante</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>erreur %1</translation>
    </message>
    <message>
        <source>The USB device is not open.</source>
        <translation>Le périphérique USB n'est pas ouvert.</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi: %2).</source>
        <translation>%1 n'a pas pu être ouvert (libftdi : %2).</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi error %2: %3).</source>
        <translation>%1 n'a pas pu être ouvert (erreur libftdi %2 : %3).</translation>
    </message>
    <message>
        <source>Reading from %1 failed: %2 (%3).</source>
        <translation>La lecture depuis %1 a échoué : %2 (%3).</translation>
    </message>
    <message>
        <source>%1 is open already.</source>
        <translation>%1 est déjà ouvert.</translation>
    </message>
    <message>
        <source>libftdi could not set up USB access (ftdi_new failed).</source>
        <translation>libftdi n'a pas pu préparer l'accès USB (échec de ftdi_new).</translation>
    </message>
    <message>
        <source>The USB devices could not be listed (libftdi error %1: %2).</source>
        <translation>Les périphériques USB n'ont pas pu être listés (erreur libftdi %1 : %2).</translation>
    </message>
    <message>
        <source>FT_Open was called without a place for the handle or with a negative device number.</source>
        <translation>FT_Open a été appelé sans emplacement pour le descripteur ou avec un numéro de périphérique négatif.</translation>
    </message>
    <message>
        <source>Only %1 FTDI USB device(s) were found; there is no device number %2.</source>
        <translation>Seulement %1 périphérique(s) USB FTDI trouvé(s) ; il n'y a pas de périphérique numéro %2.</translation>
    </message>
    <message>
        <source>FT_OpenEx was called without a place for the handle or without a serial number or location.</source>
        <translation>FT_OpenEx a été appelé sans emplacement pour le descripteur ou sans numéro de série ni emplacement.</translation>
    </message>
    <message>
        <source>Resetting %1 failed (libftdi error %2: %3).</source>
        <translation>La réinitialisation de %1 a échoué (erreur libftdi %2 : %3).</translation>
    </message>
    <message>
        <source>Emptying the receive buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Le vidage du tampon de réception de %1 a échoué (erreur libftdi %2 : %3).</translation>
    </message>
    <message>
        <source>Emptying the transmit buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Le vidage du tampon d'émission de %1 a échoué (erreur libftdi %2 : %3).</translation>
    </message>
    <message>
        <source>FT_GetQueueStatus was called without a place for the count.</source>
        <translation>FT_GetQueueStatus a été appelé sans emplacement pour le compte.</translation>
    </message>
    <message>
        <source>FT_GetStatus was called without a place for a result.</source>
        <translation>FT_GetStatus a été appelé sans emplacement pour un résultat.</translation>
    </message>
    <message>
        <source>FT_Write was called without data or with too much.</source>
        <translation>FT_Write a été appelé sans données ou avec trop de données.</translation>
    </message>
    <message>
        <source>Writing %1 bytes to %2 failed (libftdi error %3: %4).</source>
        <translation>L'écriture de %1 octets vers %2 a échoué (erreur libftdi %3 : %4).</translation>
    </message>
    <message>
        <source>Only %1 of %2 bytes were written to %3.</source>
        <translation>Seuls %1 octets sur %2 ont été écrits vers %3.</translation>
    </message>
    <message>
        <source>Closing %1 failed (libftdi error %2: %3); it is closed all the same.</source>
        <translation>La fermeture de %1 a échoué (erreur libftdi %2 : %3) ; il est fermé malgré tout.</translation>
    </message>
    <message>
        <source>&amp;Baudrate</source>
        <translation>&amp;Débit</translation>
    </message>
    <message>
        <source>&amp;Databits</source>
        <translation>Bits de &amp;données</translation>
    </message>
    <message>
        <source>&amp;Parity</source>
        <translation>&amp;Parité</translation>
    </message>
    <message>
        <source>&amp;Stopbits</source>
        <translation>Bits d'a&amp;rrêt</translation>
    </message>
    <message>
        <source>Handshaking</source>
        <translation>Contrôle de flux</translation>
    </message>
    <message>
        <source>19200 bps (default)</source>
        <translation>19200 bps (par défaut)</translation>
    </message>
    <message>
        <source>8 bits (default)</source>
        <translation>8 bits (par défaut)</translation>
    </message>
    <message>
        <source>None (default)</source>
        <translation>Aucune (par défaut)</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Impaire</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Paire</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Marque</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espace</translation>
    </message>
    <message>
        <source>2 (default)</source>
        <translation>2 (par défaut)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Aucun</translation>
    </message>
    <message>
        <source>Software (XOn/XOff)</source>
        <translation>Logiciel (XOn/XOff)</translation>
    </message>
    <message>
        <source>Hardware (RTS/CTS - default)</source>
        <translation>Matériel (RTS/CTS - par défaut)</translation>
    </message>
    <message>
        <source>&amp;Load default</source>
        <translation>&amp;Valeurs par défaut</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>A&amp;nnuler</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>une FIFO (tube nommé)</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>un lien symbolique</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>un périphérique</translation>
    </message>
    <message>
        <source>something that is not a file</source>
        <translation>quelque chose qui n'est pas un fichier</translation>
    </message>
    <message>
        <source>the port's lock file %1 is not a lock file but %2 of the user %3, which keeps every program from the port; ask that user or an administrator to remove it (sudo rm %1)</source>
        <translation>le fichier de verrou %1 du port n'est pas un fichier de verrou mais %2 de l'utilisateur %3, ce qui tient tout programme à l'écart du port ; demandez à cet utilisateur ou à un administrateur de le supprimer (sudo rm %1)</translation>
    </message>
    <message>
        <source>something was made at the port's lock file name %1 and removed again each time this program tried to take it: another program or user keeps doing so; try again, and if it goes on, ask an administrator to find out who does it</source>
        <translation>quelque chose a été créé à l'emplacement du fichier de verrou %1 du port puis supprimé à chaque fois que ce programme a voulu le prendre : un autre programme ou utilisateur le fait sans cesse ; réessayez, et si cela continue, demandez à un administrateur de trouver qui le fait</translation>
    </message>
    <message>
        <source>The lock file %1 names process %2, which has ended: a transfer would remove it. The port was not opened, so that the dry run leaves it as it is.</source>
        <translation>Le fichier de verrou %1 nomme le processus %2, qui est terminé : un transfert le supprimerait. Le port n'a pas été ouvert, pour que l'essai à blanc le laisse tel quel.</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (processus %2)</translation>
    </message>
    <message>
        <source>the port is held open by %1; close it there first</source>
        <translation>le port est tenu ouvert par %1 ; fermez-le d'abord là-bas</translation>
    </message>
    <message>
        <source>Screen readers cannot reach this window: the session bus at %1 did not answer within a second when the program started.</source>
        <translation>Les lecteurs d'écran ne peuvent pas atteindre cette fenêtre : le bus de session %1 n'a pas répondu en une seconde au démarrage du programme.</translation>
    </message>
    <message>
        <source>The session bus answers now. Start Flash Firmware again to use it with a screen reader.</source>
        <translation>Le bus de session répond maintenant. Redémarrez Flash Firmware pour l'utiliser avec un lecteur d'écran.</translation>
    </message>
    <message>
        <source>Stopped before the USB driver answered.</source>
        <translation>Arrêté avant que le pilote USB ait répondu.</translation>
    </message>
    <message>
        <source>Asking the USB driver which FTDI chips are attached...</source>
        <translation>Demande au pilote USB quelles puces FTDI sont branchées...</translation>
    </message>
    <message>
        <source>Nothing started: the machine is still programming its flash memory (%1 s left). Press Send again after that.</source>
        <translation>Rien n'a démarré : la machine programme encore sa mémoire flash (encore %1 s). Appuyez de nouveau sur Envoyer ensuite.</translation>
    </message>
    <message>
        <source>The line settings are fixed for this machine: 19200 bps, 8 data bits, no parity, 2 stop bits, RTS/CTS.</source>
        <translation>Les réglages de la ligne sont fixes pour cette machine : 19200 bit/s, 8 bits de données, sans parité, 2 bits d'arrêt, RTS/CTS.</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>terminé</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>échoué</translation>
    </message>
    <message>
        <source>not opened</source>
        <translation>non ouvert</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>arrêté</translation>
    </message>
    <message>
        <source>%1% of %2 bytes in %3 seconds</source>
        <translation>%1 % sur %2 octets en %3 secondes</translation>
    </message>
    <message>
        <source>Sending... - %1% of %2 bytes in %3 seconds</source>
        <translation>Envoi... - %1 % sur %2 octets en %3 secondes</translation>
    </message>
    <message>
        <source>QVX firmware file (%1) has diffirent size than it should (%2 bytes, when it should be 262404 bytes).</source>
        <translation>Le fichier de micrologiciel QVX (%1) n'a pas la taille prévue (%2 octets, au lieu de 262404 octets).</translation>
    </message>
    <message>
        <source>Please make sure that location you've specified is correct. Continue?</source>
        <translation>Vérifiez que l'emplacement indiqué est correct. Continuer ?</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.</source>
        <translation>Impossible d'ouvrir %1 : %2.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>Impossible d'ouvrir %1 (%2) : %3.</translation>
    </message>
    <message>
        <source>the port does not exist</source>
        <translation>le port n'existe pas</translation>
    </message>
    <message>
        <source>no such device (is the adapter plugged in?)</source>
        <translation>aucun périphérique de ce nom (l'adaptateur est-il branché ?)</translation>
    </message>
    <message>
        <source>the device does not exist any more (unplugged?). Choose "Scan new COM Ports" and pick the port again</source>
        <translation>le périphérique n'existe plus (débranché ?). Choisissez « Rechercher les nouveaux ports COM » et sélectionnez de nouveau le port</translation>
    </message>
    <message>
        <source>permission denied. Your user needs to be in the group that owns the device, "%1" (usually dialout); log in again after adding it</source>
        <translation>permission refusée. Votre utilisateur doit faire partie du groupe propriétaire du périphérique, « %1 » (en général dialout) ; reconnectez-vous après l'avoir ajouté</translation>
    </message>
    <message>
        <source>the port is in use by another program</source>
        <translation>le port est utilisé par un autre programme</translation>
    </message>
    <message>
        <source>the port is in use by another program (%1)</source>
        <translation>le port est utilisé par un autre programme (%1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (lock file %1)</source>
        <translation>le port est utilisé par un autre programme (fichier de verrou %1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (process %1, lock file %2)</source>
        <translation>le port est utilisé par un autre programme (processus %1, fichier de verrou %2)</translation>
    </message>
    <message>
        <source>the port is in use by %1 (process %2, lock file %3)</source>
        <translation>le port est utilisé par %1 (processus %2, fichier de verrou %3)</translation>
    </message>
    <message>
        <source>the lock file %1 names no process. Delete it if no program uses the port</source>
        <translation>le fichier de verrou %1 ne nomme aucun processus. Supprimez-le si aucun programme n'utilise le port</translation>
    </message>
    <message>
        <source>the lock file %1 is left from process %2, which has ended, but it belongs to the user %3 and only that user or an administrator may remove it; ask them to remove it (sudo rm %1)</source>
        <translation>le fichier de verrou %1 reste du processus %2, qui est terminé, mais il appartient à l'utilisateur %3 et seul cet utilisateur ou un administrateur peut le supprimer ; demandez-leur de le supprimer (sudo rm %1)</translation>
    </message>
    <message>
        <source>the port number</source>
        <translation>le numéro de port</translation>
    </message>
    <message>
        <source>the device</source>
        <translation>le périphérique</translation>
    </message>
    <message>
        <source>the line settings</source>
        <translation>les paramètres de ligne</translation>
    </message>
    <message>
        <source>Cannot set %1 while %2 is open.</source>
        <translation>Impossible de changer %1 tant que %2 est ouvert.</translation>
    </message>
    <message>
        <source>There is no port number %1.</source>
        <translation>Il n'y a pas de port numéro %1.</translation>
    </message>
    <message>
        <source>Invalid line settings "%1".</source>
        <translation>Paramètres de ligne non valides « %1 ».</translation>
    </message>
    <message>
        <source>%1 is already open.</source>
        <translation>%1 est déjà ouvert.</translation>
    </message>
    <message>
        <source>Cannot set up %1 for %2: %3.</source>
        <translation>Impossible de configurer %1 pour %2 : %3.</translation>
    </message>
    <message>
        <source>%1 is not open.</source>
        <translation>%1 n'est pas ouvert.</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 a échoué : %2</translation>
    </message>
    <message>
        <source>The line to the machine went away: %1 (%2) was unplugged or hung up (%3)</source>
        <translation>La liaison avec la machine a disparu : %1 (%2) a été débranché ou raccroché (%3)</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes: %2</source>
        <translation>%1 n'a pas pu émettre ses derniers octets : %2</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes (error %2)</source>
        <translation>%1 n'a pas pu émettre ses derniers octets (erreur %2)</translation>
    </message>
    <message>
        <source>%1 is unplugged!</source>
        <translation>%1 est débranché !</translation>
    </message>
    <message>
        <source>%1 was unplugged. Plug it in again or choose another port.</source>
        <translation>%1 a été débranché. Rebranchez-le ou choisissez un autre port.</translation>
    </message>
    <message>
        <source>with --list-ports: only the names --port takes, one a line, found without opening any port (with --json, each port's details without "opens")</source>
        <translation>avec --list-ports : seulement les noms que --port accepte, un par ligne, trouvés sans ouvrir aucun port (avec --json, les détails de chaque port sans "opens")</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 (%3) for this station</source>
        <translation>%1 est pour cette station l'adaptateur du port USB %2 (%3)</translation>
    </message>
    <message>
        <source>%1 is the adapter plugged in at %2 for this station</source>
        <translation>%1 est pour cette station l'adaptateur branché à %2</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 for this station</source>
        <translation>%1 est pour cette station l'adaptateur du port USB %2</translation>
    </message>
    <message>
        <source>%1 is %2 for this station (no USB place is known for it)</source>
        <translation>%1 est pour cette station %2 (aucun emplacement USB n'est connu pour lui)</translation>
    </message>
    <message>
        <source>%1 is the device that the link %2 leads to, for this station</source>
        <translation>%1 est pour cette station le périphérique vers lequel mène le lien %2</translation>
    </message>
    <message>
        <source>%1 is the built-in port %2 for this station</source>
        <translation>%1 est pour cette station le port intégré %2</translation>
    </message>
    <message>
        <source>Place: %1</source>
        <translation>Emplacement : %1</translation>
    </message>
    <message>
        <source>USB port: %1</source>
        <translation>Port USB : %1</translation>
    </message>
    <message>
        <source>--names-only goes with --list-ports</source>
        <translation>--names-only va avec --list-ports</translation>
    </message>
    <message>
        <source>Find the serial devices behind COM1 to COM9 in &lt;dir&gt; instead of %1. A folder of comN, ttySn or ttyUSBn links to pseudo-terminals lets you try the program without a plotter, away from the computer's own ports. The environment variable %2 does the same; this option wins.</source>
        <translation>Cherche les périphériques série derrière COM1 à COM9 dans &lt;dir&gt; au lieu de %1. Un dossier de liens comN, ttySn ou ttyUSBn vers des pseudo-terminaux permet d'essayer le programme sans traceur, à l'écart des ports de l'ordinateur. La variable d'environnement %2 fait de même ; cette option l'emporte.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 names no folder.</source>
        <translation>Le dossier de périphériques « %1 » donné par %2 ne nomme aucun dossier.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 does not exist.</source>
        <translation>Le dossier de périphériques « %1 » donné par %2 n'existe pas.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 is not a folder.</source>
        <translation>Le dossier de périphériques « %1 » donné par %2 n'est pas un dossier.</translation>
    </message>
    <message>
        <source>%1 returned %2, %3</source>
        <translation>%1 a renvoyé %2, %3</translation>
    </message>
    <message>
        <source>vendor 0403, product 6001, 6010, 6011, 6014 or 6015</source>
        <translation>fabricant 0403, produit 6001, 6010, 6011, 6014 ou 6015</translation>
    </message>
    <message>
        <source>Sending %1, the file chosen last: a path typed into the field is never sent.</source>
        <translation>Envoi de %1, le dernier fichier choisi : un chemin tapé dans le champ n'est jamais envoyé.</translation>
    </message>
    <message>
        <source>STARTED</source>
        <translation>DÉBUT</translation>
    </message>
    <message>
        <source>PROGRAM</source>
        <translation>PROGRAMME</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>PORT</translation>
    </message>
    <message>
        <source>ENDING</source>
        <translation>ISSUE</translation>
    </message>
    <message>
        <source>BYTES</source>
        <translation>OCTETS</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SECONDES</translation>
    </message>
    <message>
        <source>SHA256</source>
        <translation>SHA256</translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation>PÉRIPHÉRIQUE</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>FICHIER</translation>
    </message>
    <message>
        <source>MESSAGE</source>
        <translation>MESSAGE</translation>
    </message>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port (COM1 to COM9). Stop or Exit end a transfer early.</source>
        <translation>Écrit une nouvelle image de micrologiciel dans la mémoire flash d'un traceur
par USB ou par un port série (COM1 à COM9). Seuls Arrêter ou Quitter
interrompent un transfert.</translation>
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
        <translation>Usage : flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                           [--yes] [--dry-run] [--expect-sha256 HEX]
                           [-q|--verbose] FILE
        flash-firmware-cli --list-ports [--json]
        flash-firmware-cli --history [N] [--json | --csv]

Écrit l'image du micrologiciel FILE (262404 octets) dans la mémoire flash du
traceur, par sa puce USB (par défaut) ou un port série à 19200 bauds 8N2, puis
attend 21 secondes pendant que la machine programme sa mémoire flash. N'éteignez
pas la machine avant que le programme n'affiche « Terminé ».

Options :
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

La SHA-256 de FILE est affichée avant l'envoi. Un fichier FILE.sha256 à côté
(tel que sha256sum l'écrit) est vérifié aussi : un fichier qui diffère, ou un
fichier de sommes de contrôle illisible, est refusé. Chaque transfert qui ouvre
un port ou le périphérique USB est enregistré dans
%LOCALAPPDATA%\FlashFirmware\history.sqlite ; --history --csv
l’exporte pour un tableur.

Ctrl+C (ou Ctrl+Pause) arrête un transfert : le bloc en cours est terminé, le
port est libéré et le nombre d'octets partis est indiqué. Fermer la fenêtre de
la console, fermer la session ou arrêter Windows l'arrête de même, et son issue
est enregistrée avant la fin du programme. Un lecteur de la sortie qui s'en va
ne l'arrête pas : le transfert va jusqu'à son terme, l'issue est écrite sur la
sortie d'erreur quand la sortie standard a disparu, et le code de sortie est
celui de l'issue.

La sortie vers un tube ou un fichier est dans la page de codes de la console
(voir chcp), telle que les commandes de la console la lisent ; --json est
toujours en UTF-8.

Codes de sortie : 0 terminé, 2 erreur d'utilisation, 3 fichier refusé (absent,
illisible, d'une autre taille sans --yes, ou pas la SHA-256 attendue), 4 port,
périphérique USB ou bibliothèque de pilote impossible à ouvrir, ou la puce USB
nommée n'est pas la seule à porter ce nom, 5 échec pendant le transfert, 6
arrêté. Avec plusieurs ports : 0 quand chaque machine a terminé, sinon 5 quand
un transfert a échoué, sinon 4 quand un port n'a pu être ouvert, sinon 6. Avec
--wait : 0 quand aucune machine n'a échoué, sinon 5 ; 6 quand aucune n'a échoué
mais une a été arrêtée.
</translation>
    </message>
    <message>
        <source>COMn is Windows' own COM port of that name, from COM1 to COM255 (also written \\.\COMn), as Device Manager shows it. The window lists COM1 to COM9 only: an adapter that Windows numbered COM10 or above is flashed from here (--port COM12), or given a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed).</source>
        <translation>COMn est le port COM de ce nom de Windows lui-même, de COM1 à COM255 (aussi écrit \\.\COMn), tel que le Gestionnaire de périphériques le montre. La fenêtre ne liste que COM1 à COM9 : un adaptateur que Windows a numéroté COM10 ou plus se flashe d'ici (--port COM12), ou reçoit un numéro de COM1 à COM9 dans le Gestionnaire de périphériques (Propriétés du port, Paramètres du port, Avancé ; droits d'administrateur nécessaires).</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH or a COM port from COM1 to COM%2 (also written \\.\COMn), not "%1"</source>
        <translation>--port prend usb, usb:SERIAL, usb@PATH ou un port COM de COM1 à COM%2 (aussi écrit \\.\COMn), pas « %1 »</translation>
    </message>
    <message>
        <source>%1 (Windows error %2)</source>
        <translation>%1 (erreur Windows %2)</translation>
    </message>
    <message>
        <source>FTDI's D2XX driver is not installed (%1 is neither beside the program nor in Windows' system folders)</source>
        <translation>Le pilote D2XX de FTDI n'est pas installé (%1 n'est ni à côté du programme ni dans les dossiers système de Windows)</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used: %2. To send over USB, install FTDI's D2XX driver: the D2XX (CDM) driver package from FTDI's web site, https://ftdichip.com/drivers/d2xx-drivers/</source>
        <translation>La bibliothèque du pilote USB %1 ne peut pas être utilisée : %2. Pour envoyer par USB, installez le pilote D2XX de FTDI : le paquet de pilotes D2XX (CDM) du site web de FTDI, https://ftdichip.com/drivers/d2xx-drivers/</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but this window lists COM1 to COM9 only. Give it a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed), or flash it with the command line: flash-firmware-cli --port %1 FILE</source>
        <translation>%1 (%2) est présent, mais cette fenêtre ne liste que COM1 à COM9. Donnez-lui un numéro de COM1 à COM9 dans le Gestionnaire de périphériques (Propriétés du port, Paramètres du port, Avancé ; droits d'administrateur nécessaires), ou flashez-le en ligne de commande : flash-firmware-cli --port %1 FICHIER</translation>
    </message>
    <message>
        <source>with --history: the rows as CSV for a spreadsheet, with a header row (every row unless N is given)</source>
        <translation>avec --history : les lignes en CSV pour un tableur, avec une ligne d’en-tête (toutes les lignes si N n’est pas donné)</translation>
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
        <translation>Usage : flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                           [--yes] [--dry-run] [--expect-sha256 HEX]
                           [-q|--verbose] [--device-dir DIR] FILE
        flash-firmware-cli --list-ports [--json] [--device-dir DIR]
        flash-firmware-cli --history [N] [--json | --csv]

Écrit l'image du micrologiciel FILE (262404 octets) dans la mémoire flash du
traceur, par sa puce USB (par défaut) ou un port série à 19200 bauds 8N2, puis
attend 21 secondes pendant que la machine programme sa mémoire flash. N'éteignez
pas la machine avant que le programme n'affiche « Terminé ».

Options :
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

La SHA-256 de FILE est affichée avant l'envoi. Un fichier FILE.sha256 à côté
(tel que l'écrit sha256sum) est vérifié aussi : un fichier qui diffère, ou un
fichier de somme illisible, est refusé. Chaque transfert qui ouvre un port ou le
périphérique USB est consigné dans $XDG_STATE_HOME/flash-firmware/history.sqlite
(par défaut ~/.local/state/flash-firmware/history.sqlite) ; --history --csv
l’exporte pour un tableur.

Ctrl+C (ou SIGTERM) arrête un transfert : le bloc en cours est terminé, le port
est libéré et le nombre d'octets partis est indiqué. Un terminal fermé (SIGHUP)
ou un lecteur de la sortie qui s'en va ne l'arrête pas : le transfert va jusqu'à
son terme, l'issue est écrite sur la sortie d'erreur quand la sortie standard a
disparu, et le code de sortie est celui de l'issue.

Codes de sortie : 0 terminé, 2 erreur d'utilisation, 3 fichier refusé (absent,
illisible, d'une autre taille sans --yes, ou pas la SHA-256 attendue), 4 port,
périphérique USB ou bibliothèque de pilote impossible à ouvrir, ou la puce USB
nommée n'est pas la seule à porter ce nom, 5 échec pendant le transfert, 6
arrêté. Avec plusieurs ports : 0 quand chaque machine a terminé, sinon 5 quand
un transfert a échoué, sinon 4 quand un port n'a pu être ouvert, sinon 6. Avec
--wait : 0 quand aucune machine n'a échoué, sinon 5 ; 6 quand aucune n'a échoué
mais une a été arrêtée.
</translation>
    </message>
    <message>
        <source>--csv goes with --history</source>
        <translation>--csv va avec --history</translation>
    </message>
    <message>
        <source>--csv and --json do not go together</source>
        <translation>--csv et --json ne vont pas ensemble</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written now (%2); its rows wait and are written when it can be. Flashing goes on.</source>
        <translation>L’historique des flashages %1 ne peut pas être écrit maintenant (%2) ; ses lignes attendent et seront écrites dès que possible. Le flashage continue.</translation>
    </message>
    <message>
        <source>another program holds it locked</source>
        <translation>un autre programme le tient verrouillé</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>le disque est plein</translation>
    </message>
    <message>
        <source>it or its folder may not be written</source>
        <translation>lui ou son dossier ne peut pas être écrit</translation>
    </message>
    <message>
        <source>the fleet database (a libpq connection string or URI; default: FLASH_FIRMWARE_FLEET) to which every row of the flash history also goes; with --history alone: print the fleet's last rows with their station</source>
        <translation>la base de données de la flotte (une chaîne de connexion libpq ou une URI ; par défaut : FLASH_FIRMWARE_FLEET), où va aussi chaque ligne de l'historique ; avec --history seul : affiche les dernières lignes de la flotte avec leur poste</translation>
    </message>
    <message>
        <source>with --history --fleet: only the transfers of the image with this SHA-256 (or of this file's)</source>
        <translation>avec --history --fleet : seulement les transferts de l'image de ce SHA-256 (ou de celui de ce fichier)</translation>
    </message>
    <message>
        <source>--fleet without a connection string goes with --history</source>
        <translation>--fleet sans chaîne de connexion va avec --history</translation>
    </message>
    <message>
        <source>--history --fleet needs the fleet database: set FLASH_FIRMWARE_FLEET or give --fleet CONNINFO</source>
        <translation>--history --fleet a besoin de la base de données de la flotte : définissez FLASH_FIRMWARE_FLEET ou donnez --fleet CONNINFO</translation>
    </message>
    <message>
        <source>--image goes with --history --fleet</source>
        <translation>--image va avec --history --fleet</translation>
    </message>
    <message>
        <source>--image takes a SHA-256 (64 hex digits) or an image file; "%1" is neither: %2</source>
        <translation>--image prend un SHA-256 (64 chiffres hexadécimaux) ou un fichier image ; « %1 » n'est ni l'un ni l'autre : %2</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no transfer that matches.</source>
        <translation>La base de données de la flotte %1 ne contient aucun transfert correspondant.</translation>
    </message>
    <message>
        <source>(libpq's defaults)</source>
        <translation>(valeurs par défaut de libpq)</translation>
    </message>
    <message>
        <source>The fleet database's connection string cannot be read: %1</source>
        <translation>La chaîne de connexion de la base de données de la flotte est illisible : %1</translation>
    </message>
    <message>
        <source>The fleet database's connection string holds a password. Put the password in ~/.pgpass (or the file PGPASSFILE names, or a service file) and leave it out of the connection string.</source>
        <translation>La chaîne de connexion de la base de données de la flotte contient un mot de passe. Mettez le mot de passe dans ~/.pgpass (ou dans le fichier que nomme PGPASSFILE, ou dans un fichier de service) et retirez-le de la chaîne de connexion.</translation>
    </message>
    <message>
        <source>Cannot reach the fleet database %1: %2</source>
        <translation>Impossible de joindre la base de données de la flotte %1 : %2</translation>
    </message>
    <message>
        <source>The fleet database %1 did not answer within %2 seconds.</source>
        <translation>La base de données de la flotte %1 n'a pas répondu en %2 secondes.</translation>
    </message>
    <message>
        <source>The fleet database %1 did not take the rows: %2</source>
        <translation>La base de données de la flotte %1 n'a pas pris les lignes : %2</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read for the fleet: %2</source>
        <translation>L'historique %1 ne peut pas être lu pour la flotte : %2</translation>
    </message>
    <message>
        <source>One row of this computer waits to go to the fleet database, since %1.</source>
        <translation>Une ligne de cet ordinateur attend d'aller dans la base de données de la flotte, depuis %1.</translation>
    </message>
    <message>
        <source>%1 rows of this computer wait to go to the fleet database, since %2.</source>
        <translation>%1 lignes de cet ordinateur attendent d'aller dans la base de données de la flotte, depuis %2.</translation>
    </message>
    <message>
        <source>--image goes with --history</source>
        <translation>--image va avec --history</translation>
    </message>
    <message>
        <source>Show the flashes of</source>
        <translation>Afficher les flashages de</translation>
    </message>
    <message>
        <source>This computer</source>
        <translation>Cet ordinateur</translation>
    </message>
    <message>
        <source>All stations</source>
        <translation>Toutes les stations</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Station</translation>
    </message>
    <message>
        <source>Reading the fleet database %1...</source>
        <translation>Lecture de la base de données de la flotte %1...</translation>
    </message>
    <message>
        <source>Every station's flashes in the fleet database %1 (%2 rows)</source>
        <translation>Les flashages de toutes les stations dans la base de données de la flotte %1 (%2 lignes)</translation>
    </message>
    <message>
        <source>The first %2 rows in this order of the fleet database %1; the filter or another order shows others.</source>
        <translation>Les %2 premières lignes dans cet ordre de la base de données de la flotte %1 ; le filtre ou un autre ordre en montre d'autres.</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no flash yet.</source>
        <translation>La base de données de la flotte %1 ne contient encore aucun flashage.</translation>
    </message>
    <message>
        <source>No flash in the fleet database %1 matches the filter.</source>
        <translation>Aucun flashage de la base de données de la flotte %1 ne correspond au filtre.</translation>
    </message>
    <message>
        <source>1 row waits for the fleet since %1</source>
        <translation>1 ligne attend la flotte depuis %1</translation>
    </message>
    <message>
        <source>%1 rows wait for the fleet since %2</source>
        <translation>%1 lignes attendent la flotte depuis %2</translation>
    </message>
<message>
        <source>with --history (and --fleet): only the transfers whose file, port, ending or device holds TEXT, whatever its case</source>
        <translation>avec --history (et --fleet) : seulement les transferts dont le fichier, le port, l'issue ou le périphérique contient TEXT, sans tenir compte de la casse</translation>
    </message>
    <message>
        <source>--filter goes with --history</source>
        <translation>--filter va avec --history</translation>
    </message>
    <message>
        <source>No transfer in %1 holds "%2" in its file, port, ending or device.</source>
        <translation>Aucun transfert dans %1 ne contient « %2 » dans son fichier, son port, son issue ou son périphérique.</translation>
    </message>
</context>
</TS>
