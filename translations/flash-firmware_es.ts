<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="es_ES">
<context>
    <name>Texts</name>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port. A transfer goes on to its end when the terminal the program was started
from is closed (SIGHUP); only Stop, Exit or SIGTERM end it early.</source>
        <translation>Escribe una nueva imagen de firmware en la memoria flash de un trazador por
USB o por un puerto serie. Una transferencia continúa hasta el final aunque se
cierre el terminal desde el que se inició el programa (SIGHUP); solo Detener,
Salir o SIGTERM la terminan antes.</translation>
    </message>
    <message>
        <source>Shows the program's name and version.</source>
        <translation>Muestra el nombre y la versión del programa.</translation>
    </message>
    <message>
        <source>flash-firmware is a window program and needs a graphical session (DISPLAY or WAYLAND_DISPLAY); without one, try it on a virtual display: xvfb-run -a flash-firmware</source>
        <translation>flash-firmware es un programa de ventana y necesita una sesión gráfica (DISPLAY o WAYLAND_DISPLAY); sin ella, pruébelo en una pantalla virtual: xvfb-run -a flash-firmware</translation>
    </message>
    <message>
        <source>E&amp;xit</source>
        <translation>&amp;Salir</translation>
    </message>
    <message>
        <source>&amp;Send</source>
        <translation>&amp;Enviar</translation>
    </message>
    <message>
        <source>&amp;Stop</source>
        <translation>&amp;Detener</translation>
    </message>
    <message>
        <source>Select &amp;file</source>
        <translation>A&amp;rchivo…</translation>
    </message>
    <message>
        <source>Select a file and send now!</source>
        <translation>¡Seleccione un archivo y envíelo ahora!</translation>
    </message>
    <message>
        <source>Select Ports</source>
        <translation>Seleccionar puerto</translation>
    </message>
    <message>
        <source>USB Port</source>
        <translation>Puerto USB</translation>
    </message>
    <message>
        <source>Serial Port:</source>
        <translation>Puerto serie:</translation>
    </message>
    <message>
        <source>Firmware file</source>
        <translation>Archivo de firmware</translation>
    </message>
    <message>
        <source>Messages</source>
        <translation>Mensajes</translation>
    </message>
    <message>
        <source>Transfer progress</source>
        <translation>Progreso de la transferencia</translation>
    </message>
    <message>
        <source>%1 new: %2</source>
        <translation>%1 nuevo(s): %2</translation>
    </message>
    <message>
        <source>Shows all messages (Ctrl+M)</source>
        <translation>Muestra todos los mensajes (Ctrl+M)</translation>
    </message>
    <message>
        <source>Messages - Quivex - Flash Firmware</source>
        <translation>Mensajes - Quivex - Flash Firmware</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>Cerrar</translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Archivo</translation>
    </message>
    <message>
        <source>&amp;Select file</source>
        <translation>&amp;Seleccionar archivo</translation>
    </message>
    <message>
        <source>&amp;Setting</source>
        <translation>&amp;Configuración</translation>
    </message>
    <message>
        <source>&amp;Scan new COM Ports</source>
        <translation>&amp;Buscar nuevos puertos COM</translation>
    </message>
    <message>
        <source>&amp;Serial Port Settings</source>
        <translation>Configuración del puerto &amp;serie</translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation>A&amp;yuda</translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation>&amp;Acerca de</translation>
    </message>
    <message>
        <source>Using USB Port</source>
        <translation>Se usa el puerto USB</translation>
    </message>
    <message>
        <source>Please select a COM Port!</source>
        <translation>¡Seleccione un puerto COM!</translation>
    </message>
    <message>
        <source>Using Serial Port on %1, 19200bps, Databits: 8, Stopbits: 2, RTS/CTS</source>
        <translation>Se usa el puerto serie %1, 19200 bps, bits de datos: 8, bits de parada: 2, RTS/CTS</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but you may not open it: add your user to the group "%3" that owns it (sudo usermod -aG %3 $USER), then log in again.</source>
        <translation>%1 (%2) está presente, pero no tiene permiso para abrirlo: añada su usuario al grupo «%3», propietario del puerto (sudo usermod -aG %3 $USER), y vuelva a iniciar sesión.</translation>
    </message>
    <message>
        <source>%1 (%2) is in use by another program.</source>
        <translation>%1 (%2) está en uso por otro programa.</translation>
    </message>
    <message>
        <source>%1 (linked as %2)</source>
        <translation>%1 (enlazado como %2)</translation>
    </message>
    <message>
        <source>Maker: %1</source>
        <translation>Fabricante: %1</translation>
    </message>
    <message>
        <source>Serial number: %1</source>
        <translation>Número de serie: %1</translation>
    </message>
    <message>
        <source>USB path: %1</source>
        <translation>Ruta USB: %1</translation>
    </message>
    <message>
        <source>COMn is /dev/comN when that exists (an explicit link always wins). Otherwise COM1 to COM4 are the built-in ports /dev/ttyS0 to /dev/ttyS3, and COM5 to COM9 are the USB and ACM serial adapters (/dev/ttyUSB*, /dev/ttyACM*) in the order of their /dev/serial/by-path names, or else of their names (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). A device that a /dev/comN link points to gets no second number.</source>
        <translation>COMn es /dev/comN cuando existe (un enlace explícito siempre tiene prioridad). Si no, COM1 a COM4 son los puertos integrados /dev/ttyS0 a /dev/ttyS3, y COM5 a COM9 son los adaptadores serie USB y ACM (/dev/ttyUSB*, /dev/ttyACM*) en el orden de sus nombres en /dev/serial/by-path o, si no, de sus nombres (ttyACM0, ttyACM1, ..., ttyUSB0, ttyUSB1, ...). Un dispositivo al que apunta un enlace /dev/comN no recibe un segundo número.</translation>
    </message>
    <message>
        <source>Please select a COM Port first!</source>
        <translation>¡Seleccione primero un puerto COM!</translation>
    </message>
    <message>
        <source>Aborted by User!</source>
        <translation>¡Cancelado por el usuario!</translation>
    </message>
    <message>
        <source>USB Error! Please check the USB cable again!</source>
        <translation>¡Error USB! ¡Compruebe de nuevo el cable USB!</translation>
    </message>
    <message>
        <source>Do not TURN OFF the machine now!</source>
        <translation>¡NO APAGUE la máquina ahora!</translation>
    </message>
    <message>
        <source>Sending</source>
        <translation>Enviando</translation>
    </message>
    <message>
        <source>Flash memory is programming! Please wait</source>
        <translation>¡Se está programando la memoria flash! Espere, por favor</translation>
    </message>
    <message>
        <source>The firmware file "%1" cannot be read: %2.</source>
        <translation>No se puede leer el archivo de firmware «%1»: %2.</translation>
    </message>
    <message>
        <source>The transfer stopped after %1 of %2 bytes: the machine does not have the whole firmware. Check the connection and send the file again.</source>
        <translation>La transferencia se detuvo tras %1 de %2 bytes: la máquina no tiene el firmware completo. Compruebe la conexión y envíe el archivo de nuevo.</translation>
    </message>
    <message>
        <source>Transfer failed after %1 of %2 bytes!</source>
        <translation>¡La transferencia falló tras %1 de %2 bytes!</translation>
    </message>
    <message>
        <source>The firmware file "%1" changed while it was sent: %2 bytes were sent, the check found %3. Send the file again.</source>
        <translation>El archivo de firmware «%1» cambió mientras se enviaba: se enviaron %2 bytes, la comprobación encontró %3. Envíe el archivo de nuevo.</translation>
    </message>
    <message>
        <source>it changed since it was checked (rewritten, grown, shrunk or replaced)</source>
        <translation>cambió desde que se comprobó (reescrito, ampliado, reducido o sustituido)</translation>
    </message>
    <message>
        <source>The firmware file changed while it was sent!</source>
        <translation>¡El archivo de firmware cambió mientras se enviaba!</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file changed since it was checked.</source>
        <translation>No se envió nada: el archivo de firmware cambió desde que se comprobó.</translation>
    </message>
    <message>
        <source>Nothing was sent: the firmware file cannot be read.</source>
        <translation>No se envió nada: no se puede leer el archivo de firmware.</translation>
    </message>
    <message>
        <source>%1 took no data for %2 seconds while %3 bytes waited: the port, or the adapter or cable behind it, does not pass data on.</source>
        <translation>%1 no aceptó datos durante %2 segundos mientras esperaban %3 bytes: el puerto, o el adaptador o el cable que hay detrás, no transmite los datos.</translation>
    </message>
    <message>
        <source>the port was closed</source>
        <translation>se cerró el puerto</translation>
    </message>
    <message>
        <source>%1 could not be opened! Nothing was sent.</source>
        <translation>¡No se pudo abrir %1! No se envió nada.</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used (%2). The machine's USB driver library (FTDI D2XX) must be installed to send over USB, or on Linux libftdi (Debian package libftdi1-2).</source>
        <translation>No se puede usar la biblioteca del controlador USB %1 (%2). Para enviar por USB debe estar instalada la biblioteca del controlador USB de la máquina (FTDI D2XX) o, en Linux, libftdi (paquete de Debian libftdi1-2).</translation>
    </message>
    <message>
        <source>USB driver library missing! Nothing was sent.</source>
        <translation>¡Falta la biblioteca del controlador USB! No se envió nada.</translation>
    </message>
    <message>
        <source>No FTDI USB device was found (%1). Is the machine connected by its USB cable and switched on?</source>
        <translation>No se encontró ningún dispositivo USB FTDI (%1). ¿Está la máquina conectada con su cable USB y encendida?</translation>
    </message>
    <message>
        <source>%1 is in use by another program (%2). Close the program that holds it and try again.</source>
        <translation>%1 está en uso por otro programa (%2). Cierre el programa que lo ocupa e inténtelo de nuevo.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again.</source>
        <translation>Permiso denegado en %1 (%2). Dé acceso al usuario con la regla de udev
%3
(el paquete del programa la instala como /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; si no, póngala en un archivo en /etc/udev/rules.d/), y después ejecute «sudo udevadm control --reload &amp;&amp; sudo udevadm trigger» o vuelva a conectar la máquina.</translation>
    </message>
    <message>
        <source>Permission denied on %1 (%2). Give the user access with the udev rule
%3
(the program's package installs it as /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; otherwise put it in a file under /etc/udev/rules.d/), then run "sudo udevadm control --reload &amp;&amp; sudo udevadm trigger" or plug the machine in again, or make the user a member of the group "%4", which owns the device, and log in again.</source>
        <translation>Permiso denegado en %1 (%2). Dé acceso al usuario con la regla de udev
%3
(el paquete del programa la instala como /usr/lib/udev/rules.d/70-flash-firmware-ftdi.rules; si no, póngala en un archivo en /etc/udev/rules.d/), y después ejecute «sudo udevadm control --reload &amp;&amp; sudo udevadm trigger» o vuelva a conectar la máquina, o haga al usuario miembro del grupo «%4», propietario del dispositivo, y vuelva a iniciar sesión.</translation>
    </message>
    <message>
        <source>The machine's USB chip (%1) is held by the kernel's serial driver ftdi_sio%2, and FTDI's D2XX library cannot open it while that driver holds it.</source>
        <translation>El chip USB de la máquina (%1) está ocupado por el controlador serie ftdi_sio del núcleo%2, y la biblioteca D2XX de FTDI no puede abrirlo mientras ese controlador lo ocupe.</translation>
    </message>
    <message>
        <source>FTDI's D2XX library cannot open a USB chip while the kernel's serial driver ftdi_sio holds it, and with %1 FTDI USB devices attached (%2) it is not known which one is the machine, so none is taken from that driver. Unplug the other FTDI devices and send again.</source>
        <translation>La biblioteca D2XX de FTDI no puede abrir un chip USB mientras lo ocupa el controlador serie ftdi_sio del núcleo, y con %1 dispositivos USB FTDI conectados (%2) no se sabe cuál es la máquina, así que no se retira ninguno a ese controlador. Desconecte los demás dispositivos FTDI y envíe de nuevo.</translation>
    </message>
    <message>
        <source>libftdi, which takes the chip over from that driver, cannot be used (%1). Install it (Debian package libftdi1-2) and send again, or unload the driver with "sudo rmmod ftdi_sio" and send again.</source>
        <translation>No se puede usar libftdi, que toma el chip de ese controlador (%1). Instálelo (paquete de Debian libftdi1-2) y envíe de nuevo, o descargue el controlador con «sudo rmmod ftdi_sio» y envíe de nuevo.</translation>
    </message>
    <message>
        <source>libftdi could not take it over either: %1</source>
        <translation>Tampoco libftdi pudo tomarlo: %1</translation>
    </message>
    <message>
        <source>The USB device could not be opened (%1).</source>
        <translation>No se pudo abrir el dispositivo USB (%1).</translation>
    </message>
    <message>
        <source>The USB device was opened but could not be set up (%1).</source>
        <translation>El dispositivo USB se abrió, pero no se pudo configurar (%1).</translation>
    </message>
    <message>
        <source>The machine kept sending data that nothing reads.</source>
        <translation>La máquina siguió enviando datos que nadie lee.</translation>
    </message>
    <message>
        <source>The machine took only %1 of %2 bytes of a chunk.</source>
        <translation>La máquina solo aceptó %1 de %2 bytes de un bloque.</translation>
    </message>
    <message>
        <source>No firmware file is selected.</source>
        <translation>No hay ningún archivo de firmware seleccionado.</translation>
    </message>
    <message>
        <source>the file is empty</source>
        <translation>el archivo está vacío</translation>
    </message>
    <message>
        <source>it changed while it was read (is it still being written?); try again when it is complete</source>
        <translation>cambió mientras se leía (¿aún se está escribiendo?); inténtelo de nuevo cuando esté completo</translation>
    </message>
    <message>
        <source>it is %1, not a regular file; only a regular file can be sent</source>
        <translation>es %1, no un archivo normal; solo se puede enviar un archivo normal</translation>
    </message>
    <message>
        <source>a folder</source>
        <translation>una carpeta</translation>
    </message>
    <message>
        <source>a named pipe (FIFO)</source>
        <translation>una tubería con nombre (FIFO)</translation>
    </message>
    <message>
        <source>a character device</source>
        <translation>un dispositivo de caracteres</translation>
    </message>
    <message>
        <source>a block device</source>
        <translation>un dispositivo de bloques</translation>
    </message>
    <message>
        <source>a socket</source>
        <translation>un socket</translation>
    </message>
    <message>
        <source>a special file</source>
        <translation>un archivo especial</translation>
    </message>
    <message>
        <source>A firmware update is running. Cutting it off now can leave the machine without working firmware.</source>
        <translation>Se está actualizando el firmware. Interrumpirlo ahora puede dejar la máquina sin un firmware que funcione.</translation>
    </message>
    <message>
        <source>Error - Rirozidoriviv</source>
        <translation>Error - Rirozidoriviv</translation>
    </message>
    <message>
        <source>QVX firmware file is incorrect! Please select another one.</source>
        <translation>¡El archivo de firmware QVX no es correcto! Seleccione otro.</translation>
    </message>
    <message>
        <source>RirozIdoriviv - version 1.01</source>
        <translation>RirozIdoriviv - versión 1.01</translation>
    </message>
    <message>
        <source>Written by the Flash Firmware team</source>
        <translation>Escrito por el equipo de Flash Firmware</translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation>&amp;Aceptar</translation>
    </message>
    <message>
        <source>Rirozidoriviv - COM Port Settings</source>
        <translation>Rirozidoriviv - Configuración del puerto COM</translation>
    </message>
    <message>
        <source>serial %1</source>
        <translation>n.º de serie %1</translation>
    </message>
    <message>
        <source>%1 was plugged in.</source>
        <translation>Se conectó %1.</translation>
    </message>
    <message>
        <source>%1 was unplugged.</source>
        <translation>Se desconectó %1.</translation>
    </message>
    <message>
        <source>ModemManager is running and probes new serial adapters such as %1 with modem commands, holding the port meanwhile. Keep it away from the adapter with the udev rule ENV{ID_MM_DEVICE_IGNORE}="1" (the program's package sets it for the machine's FTDI chip 0403:6001), or stop it with "sudo systemctl stop ModemManager" if no modem is used.</source>
        <translation>ModemManager está en ejecución y sondea los nuevos adaptadores serie como %1 con órdenes de módem, ocupando el puerto mientras tanto. Manténgalo alejado del adaptador con la regla de udev ENV{ID_MM_DEVICE_IGNORE}="1" (el paquete del programa la establece para el chip FTDI 0403:6001 de la máquina), o deténgalo con «sudo systemctl stop ModemManager» si no se usa ningún módem.</translation>
    </message>
    <message>
        <source>BRLTTY is running, and its udev rules take adapters of the kind %1 (USB %2) for braille displays, which makes the port vanish. If no braille display is used: "sudo systemctl mask brltty-udev.service brltty.service" (or remove the brltty package), then plug the adapter in again.</source>
        <translation>BRLTTY está en ejecución y sus reglas de udev toman los adaptadores del tipo %1 (USB %2) por líneas braille, lo que hace desaparecer el puerto. Si no se usa ninguna línea braille: «sudo systemctl mask brltty-udev.service brltty.service» (o elimine el paquete brltty) y vuelva a conectar el adaptador.</translation>
    </message>
    <message>
        <source>You were added to the group "%1" after this login session started: log out and in again.</source>
        <translation>Se le añadió al grupo «%1» después de iniciar esta sesión: cierre la sesión y vuelva a iniciarla.</translation>
    </message>
    <message>
        <source>the port is in use by process %1, which now runs %2, though the lock file %3 names %4; if %4 has ended, delete the lock file</source>
        <translation>el puerto está en uso por el proceso %1, que ahora ejecuta %2, aunque el archivo de bloqueo %3 nombra a %4; si %4 ha terminado, borre el archivo de bloqueo</translation>
    </message>
    <message>
        <source>%1 is held by %2 (process %3).</source>
        <translation>%1 está ocupado por %2 (proceso %3).</translation>
    </message>
    <message>
        <source>another program</source>
        <translation>otro programa</translation>
    </message>
    <message>
        <source>The session bus at %1 does not answer in time; the window starts without accessibility.</source>
        <translation>El bus de sesión en %1 no responde a tiempo; la ventana se inicia sin accesibilidad.</translation>
    </message>
    <message>
        <source>Asking the USB device for its status failed (%1).</source>
        <translation>Falló la consulta del estado al dispositivo USB (%1).</translation>
    </message>
    <message>
        <source>Writing %1 bytes to the USB device failed (%2).</source>
        <translation>Falló la escritura de %1 bytes en el dispositivo USB (%2).</translation>
    </message>
    <message>
        <source>Earlier, when the transfer began: %1 Sending went on all the same.</source>
        <translation>Antes, al comenzar la transferencia: %1 El envío continuó de todos modos.</translation>
    </message>
    <message>
        <source>FTDI chip</source>
        <translation>Chip FTDI</translation>
    </message>
    <message>
        <source>, serial number %1</source>
        <translation>, número de serie %1</translation>
    </message>
    <message>
        <source>(none)</source>
        <translation>(ninguno)</translation>
    </message>
    <message>
        <source>, USB path %1</source>
        <translation>, ruta USB %1</translation>
    </message>
    <message>
        <source>QVX - Flash Firmware - USB Port</source>
        <translation>QVX - Flash Firmware - Puerto USB</translation>
    </message>
    <message>
        <source>Several FTDI USB chips are attached. Which one is the machine? The firmware goes only to the chip chosen here.</source>
        <translation>Hay varios chips USB FTDI conectados. ¿Cuál es la máquina? El firmware solo se envía al chip elegido aquí.</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips are attached, and it is not known which one is the machine, so nothing was sent. Name the machine's chip by its serial number with --port usb:SERIAL, or by its USB path with --port usb@PATH, as listed here:
%2</source>
        <translation>Hay %1 chips USB FTDI conectados y no se sabe cuál es la máquina, así que no se envió nada. Indique el chip de la máquina por su número de serie con --port usb:SERIAL, o por su ruta USB con --port usb@PATH, según esta lista:
%2</translation>
    </message>
    <message>
        <source>%1 FTDI USB chips carry the serial number %2, so it does not tell which one is the machine, and nothing was sent. Name the machine's chip by its USB path with --port usb@PATH:
%3</source>
        <translation>%1 chips USB FTDI llevan el número de serie %2, así que no indica cuál es la máquina, y no se envió nada. Indique el chip de la máquina por su ruta USB con --port usb@PATH:
%3</translation>
    </message>
    <message>
        <source>No FTDI USB chip is plugged in at USB path %1. Is the machine connected there by its USB cable and switched on?</source>
        <translation>No hay ningún chip USB FTDI conectado en la ruta USB %1. ¿Está la máquina conectada ahí con su cable USB y encendida?</translation>
    </message>
    <message>
        <source>The FTDI USB chip at USB path %1 cannot be opened by its place: the driver library names places only up to bus and port 15.</source>
        <translation>El chip USB FTDI en la ruta USB %1 no se puede abrir por su ubicación: la biblioteca del controlador solo nombra ubicaciones hasta el bus y el puerto 15.</translation>
    </message>
    <message>
        <source>No FTDI USB chip with the serial number %1 is attached (%2). Is the machine connected by its USB cable and switched on?</source>
        <translation>No hay ningún chip USB FTDI con el número de serie %1 conectado (%2). ¿Está la máquina conectada con su cable USB y encendida?</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot open a chip by its serial number or its place (it lacks FT_OpenEx). Unplug the other FTDI USB chips and send again without naming one.</source>
        <translation>La biblioteca del controlador USB %1 no puede abrir un chip por su número de serie ni por su ubicación (le falta FT_OpenEx). Desconecte los demás chips USB FTDI y envíe de nuevo sin indicar ninguno.</translation>
    </message>
    <message>
        <source>The chip chosen has neither a serial number of its own nor a known USB path, so it cannot be told from the others. Unplug the other FTDI USB chips and send again.</source>
        <translation>El chip elegido no tiene número de serie propio ni una ruta USB conocida, así que no se puede distinguir de los demás. Desconecte los demás chips USB FTDI y envíe de nuevo.</translation>
    </message>
    <message>
        <source>The FTDI USB chip chosen before is no longer attached. Which one is the machine now?</source>
        <translation>El chip USB FTDI elegido antes ya no está conectado. ¿Cuál es ahora la máquina?</translation>
    </message>
    <message>
        <source>%1 cannot be loaded: %2</source>
        <translation>No se puede cargar %1: %2</translation>
    </message>
    <message>
        <source>%1 lacks %2</source>
        <translation>A %1 le falta %2</translation>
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
        <translation>El SHA-256 de %1 es
%2
pero %3 indica
%4
Esta no es la imagen que se publicó.</translation>
    </message>
    <message>
        <source>The SHA-256 matches %1.</source>
        <translation>El SHA-256 coincide con %1.</translation>
    </message>
    <message>
        <source>The checksum file %1 cannot be used: %2</source>
        <translation>No se puede usar el archivo de suma de comprobación %1: %2</translation>
    </message>
    <message>
        <source>line %1 is not a SHA-256 line ("HASH  NAME", "SHA256 (NAME) = HASH" or the hash alone)</source>
        <translation>la línea %1 no es una línea SHA-256 («HASH  NAME», «SHA256 (NAME) = HASH» o solo el hash)</translation>
    </message>
    <message>
        <source>it holds no checksum</source>
        <translation>no contiene ninguna suma de comprobación</translation>
    </message>
    <message>
        <source>it is far too large for a checksum file</source>
        <translation>es demasiado grande para un archivo de suma de comprobación</translation>
    </message>
    <message>
        <source>it has no line for %1</source>
        <translation>no tiene ninguna línea para %1</translation>
    </message>
    <message>
        <source>it is for %1, not for %2</source>
        <translation>es para %1, no para %2</translation>
    </message>
    <message>
        <source>it is a link to %1, which cannot be reached: %2</source>
        <translation>es un enlace a %1, que no se puede alcanzar: %2</translation>
    </message>
    <message>
        <source>Send it anyway?</source>
        <translation>¿Enviarlo de todos modos?</translation>
    </message>
    <message>
        <source>The SHA-256 of %1 is still being computed, to compare it with the checksum file beside it. Press Send again in a moment.</source>
        <translation>Todavía se está calculando el SHA-256 de %1 para compararlo con el archivo de suma de comprobación que hay a su lado. Pulse Enviar de nuevo en un momento.</translation>
    </message>
    <message>
        <source>The firmware file to choose at the start.</source>
        <translation>El archivo de firmware que se elige al inicio.</translation>
    </message>
    <message>
        <source>one firmware file at a time</source>
        <translation>un solo archivo de firmware cada vez</translation>
    </message>
    <message>
        <source>Flash History...</source>
        <translation>Historial de grabaciones...</translation>
    </message>
    <message>
        <source>Flash History</source>
        <translation>Historial de grabaciones</translation>
    </message>
    <message>
        <source>Open Folder</source>
        <translation>Abrir carpeta</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written (%2); flashing goes on without it.</source>
        <translation>No se puede escribir el historial de grabaciones %1 (%2); la grabación continúa sin él.</translation>
    </message>
    <message>
        <source>When</source>
        <translation>Cuándo</translation>
    </message>
    <message>
        <source>Ending</source>
        <translation>Final</translation>
    </message>
    <message>
        <source>Port</source>
        <translation>Puerto</translation>
    </message>
    <message>
        <source>Machine serial</source>
        <translation>N.º de serie de la máquina</translation>
    </message>
    <message>
        <source>File name</source>
        <translation>Nombre del archivo</translation>
    </message>
    <message>
        <source>Bytes</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>Seconds</source>
        <translation>Segundos</translation>
    </message>
    <message>
        <source>SHA-256</source>
        <translation>SHA-256</translation>
    </message>
    <message>
        <source>Program</source>
        <translation>Programa</translation>
    </message>
    <message>
        <source>Device</source>
        <translation>Dispositivo</translation>
    </message>
    <message>
        <source>Message</source>
        <translation>Mensaje</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>Terminado</translation>
    </message>
    <message>
        <source>Stopped</source>
        <translation>Detenido</translation>
    </message>
    <message>
        <source>Failed</source>
        <translation>Fallido</translation>
    </message>
    <message>
        <source>Filter by file, port, ending or serial number</source>
        <translation>Filtrar por archivo, puerto, final o número de serie</translation>
    </message>
    <message>
        <source>Reading the flash history...</source>
        <translation>Leyendo el historial de grabaciones...</translation>
    </message>
    <message>
        <source>%1 of %2 bytes</source>
        <translation>%1 de %2 bytes</translation>
    </message>
    <message>
        <source>the folder %1 cannot be made: %2</source>
        <translation>no se puede crear la carpeta %1: %2</translation>
    </message>
    <message>
        <source>it is a symbolic link, which is not followed</source>
        <translation>es un enlace simbólico, que no se sigue</translation>
    </message>
    <message>
        <source>it is not a regular file</source>
        <translation>no es un archivo normal</translation>
    </message>
    <message>
        <source>it belongs to another user (user id %1)</source>
        <translation>pertenece a otro usuario (id de usuario %1)</translation>
    </message>
    <message>
        <source>the disk did not take the row within %1 seconds</source>
        <translation>el disco no aceptó la fila en %1 segundos</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read: %2</source>
        <translation>No se puede leer el historial de grabaciones %1: %2</translation>
    </message>
    <message>
        <source>No transfer has been recorded yet in %1.</source>
        <translation>Todavía no se ha registrado ninguna transferencia en %1.</translation>
    </message>
    <message>
        <source>The program ended during the transfer.</source>
        <translation>El programa terminó durante la transferencia.</translation>
    </message>
    <message>
        <source>The program ended during the programming wait; the machine had the whole image.</source>
        <translation>El programa terminó durante la espera de la programación; la máquina tenía la imagen completa.</translation>
    </message>
    <message>
        <source>The file name is longer than %1 characters:
%2</source>
        <translation>El nombre del archivo tiene más de %1 caracteres:
%2</translation>
    </message>
    <message>
        <source>where the machine is attached; repeat it to flash the image into several machines at once (default: the ports in FLASH_FIRMWARE_PORT, separated by commas, else usb)</source>
        <translation>dónde está conectada la máquina; repetida, escribe la imagen en varias máquinas a la vez (por defecto: los puertos de FLASH_FIRMWARE_PORT, separados por comas, si no usb)</translation>
    </message>
    <message>
        <source>the FTDI USB chip with that serial number, needed when several are attached (--list-ports shows them)</source>
        <translation>el chip USB FTDI con ese número de serie, necesario cuando hay varios conectados (--list-ports los muestra)</translation>
    </message>
    <message>
        <source>the FTDI USB chip plugged in at that USB path, as usb@1-1.2: for chips whose serial number is missing or shared (--list-ports names them so)</source>
        <translation>el chip USB FTDI conectado en esa ruta USB, como usb@1-1.2: para chips sin número de serie o con uno compartido (--list-ports los nombra así)</translation>
    </message>
    <message>
        <source>the serial device at PATH, as /dev/ttyUSB0 or a stable /dev/serial/by-id/... link (--list-ports shows them); a path that is not a character device is a usage error</source>
        <translation>el dispositivo serie en PATH, como /dev/ttyUSB0 o un enlace estable /dev/serial/by-id/... (--list-ports los muestra); una ruta que no es un dispositivo de caracteres es un error de uso</translation>
    </message>
    <message>
        <source>station mode: wait for a machine on each port, flash it, wait until it is unplugged, and start over; Ctrl+C ends with a tally</source>
        <translation>modo estación: esperar una máquina en cada puerto, flashearla, esperar a que se desconecte y volver a empezar; Ctrl+C termina con un recuento</translation>
    </message>
    <message>
        <source>station mode: a machine is flashed once its port has been there and unchanged this long, and the next one comes after a removal this long (default: 1)</source>
        <translation>modo estación: una máquina se flashea cuando su puerto lleva ese tiempo presente y sin cambios, y la siguiente llega tras una retirada así de larga (por defecto: 1)</translation>
    </message>
    <message>
        <source>JSON Lines on standard output, one object per event (see the manual page); messages on standard error</source>
        <translation>JSON Lines en la salida estándar, un objeto por evento (véase la página de manual); mensajes en la salida de errores</translation>
    </message>
    <message>
        <source>print only failures and endings (and the table of several ports): no progress, no fingerprint, nothing while waiting</source>
        <translation>mostrar solo fallos y resultados (y la tabla de varios puertos): sin progreso, sin huella, nada durante la espera</translation>
    </message>
    <message>
        <source>print each step too, after the seconds since the start: the port's lock taken and released, opened, line settings applied, drained, closed, and every USB library call that fails with its status</source>
        <translation>mostrar también cada paso, tras los segundos desde el inicio: bloqueo del puerto tomado y liberado, abierto, ajustes de línea aplicados, vaciado, cerrado, y cada llamada de la biblioteca USB que falla con su estado</translation>
    </message>
    <message>
        <source>send a file of another size without asking</source>
        <translation>enviar un archivo de otro tamaño sin preguntar</translation>
    </message>
    <message>
        <source>check everything up to the first byte (the file, its checksums, each port opened and closed, the USB chip), say what would be sent where, and send nothing; the exit status is the one a real run would have by then</source>
        <translation>comprobar todo hasta el primer byte (el archivo, sus sumas de comprobación, cada puerto abierto y cerrado, el chip USB), decir qué se enviaría y adónde, y no enviar nada; el código de salida es el que tendría una ejecución real hasta ese punto</translation>
    </message>
    <message>
        <source>send FILE only if its SHA-256 is HEX (as its maker published it)</source>
        <translation>enviar FILE solo si su SHA-256 es HEX (tal como lo publicó su fabricante)</translation>
    </message>
    <message>
        <source>list the serial ports (with their stable paths) and the USB chips</source>
        <translation>listar los puertos serie (con sus rutas estables) y los chips USB</translation>
    </message>
    <message>
        <source>print the last N transfers of the flash history (20)</source>
        <translation>mostrar las últimas N transferencias del historial de flasheo (20)</translation>
    </message>
    <message>
        <source>look for serial devices in DIR instead of /dev (also the environment variable FLASH_FIRMWARE_DEVICE_DIR), for example a folder of links to pseudo-terminals</source>
        <translation>buscar dispositivos serie en DIR en lugar de /dev (también la variable de entorno FLASH_FIRMWARE_DEVICE_DIR), por ejemplo una carpeta de enlaces a pseudoterminales</translation>
    </message>
    <message>
        <source>show this help</source>
        <translation>mostrar esta ayuda</translation>
    </message>
    <message>
        <source>show the program's name and version</source>
        <translation>mostrar el nombre y la versión del programa</translation>
    </message>
    <message>
        <source>Nothing was sent.</source>
        <translation>No se envió nada.</translation>
    </message>
    <message>
        <source>Give --yes to send it anyway.</source>
        <translation>Añada --yes para enviarlo de todos modos.</translation>
    </message>
    <message>
        <source>Dry run: nothing was sent.</source>
        <translation>Prueba en seco: no se envió nada.</translation>
    </message>
    <message>
        <source>Try 'flash-firmware-cli --help'.</source>
        <translation>Pruebe 'flash-firmware-cli --help'.</translation>
    </message>
    <message>
        <source>Sending %1 (%2 bytes) to %3</source>
        <translation>Enviando %1 (%2 bytes) a %3</translation>
    </message>
    <message>
        <source>%1% %2 of %3 bytes in %4 seconds</source>
        <translation>%1 % %2 de %3 bytes en %4 segundos</translation>
    </message>
    <message>
        <source> %1 of %2 bytes</source>
        <translation> %1 de %2 bytes</translation>
    </message>
    <message>
        <source>, %1 s</source>
        <translation>, %1 s</translation>
    </message>
    <message>
        <source>, %1 s left</source>
        <translation>, quedan %1 s</translation>
    </message>
    <message>
        <source>The machine is programming its flash.</source>
        <translation>La máquina está programando su memoria flash.</translation>
    </message>
    <message>
        <source>Programming: %1 s left</source>
        <translation>Programación: quedan %1 s</translation>
    </message>
    <message>
        <source>Stopping after the chunk under way...</source>
        <translation>Deteniendo tras el bloque en curso...</translation>
    </message>
    <message>
        <source>opening</source>
        <translation>abriendo</translation>
    </message>
    <message>
        <source>sending</source>
        <translation>enviando</translation>
    </message>
    <message>
        <source>programming its flash</source>
        <translation>programando su memoria flash</translation>
    </message>
    <message>
        <source>stopping after the chunk under way</source>
        <translation>deteniendo tras el bloque en curso</translation>
    </message>
    <message>
        <source>Ready: a real run would send %1 (%2 bytes) to %3</source>
        <translation>Listo: una ejecución real enviaría %1 (%2 bytes) a %3</translation>
    </message>
    <message>
        <source>machine attached: %1</source>
        <translation>máquina conectada: %1</translation>
    </message>
    <message>
        <source>waiting for a machine</source>
        <translation>esperando una máquina</translation>
    </message>
    <message>
        <source>waiting for the next machine</source>
        <translation>esperando la siguiente máquina</translation>
    </message>
    <message>
        <source>waiting until the machine is unplugged</source>
        <translation>esperando a que se desconecte la máquina</translation>
    </message>
    <message>
        <source>not ready: %1
trying again in a second</source>
        <translation>no está listo: %1
nuevo intento en un segundo</translation>
    </message>
    <message>
        <source>not ready: %1
trying again when the port changes</source>
        <translation>no está listo: %1
nuevo intento cuando cambie el puerto</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed, %3 stopped</source>
        <translation>%1 terminadas, %2 fallidas, %3 detenidas</translation>
    </message>
    <message>
        <source>%1 finished, %2 failed</source>
        <translation>%1 terminadas, %2 fallidas</translation>
    </message>
    <message>
        <source>lock taken: %1</source>
        <translation>bloqueo tomado: %1</translation>
    </message>
    <message>
        <source>lock released: %1</source>
        <translation>bloqueo liberado: %1</translation>
    </message>
    <message>
        <source>opened</source>
        <translation>abierto</translation>
    </message>
    <message>
        <source>opened %1</source>
        <translation>%1 abierto</translation>
    </message>
    <message>
        <source>line settings applied: %1</source>
        <translation>ajustes de línea aplicados: %1</translation>
    </message>
    <message>
        <source>drained: every byte of %1 is on the line</source>
        <translation>vaciado: cada byte de %1 está en la línea</translation>
    </message>
    <message>
        <source>closed</source>
        <translation>cerrado</translation>
    </message>
    <message>
        <source>closed %1</source>
        <translation>%1 cerrado</translation>
    </message>
    <message>
        <source>USB library: %1</source>
        <translation>biblioteca USB: %1</translation>
    </message>
    <message>
        <source>Stable path: %1</source>
        <translation>Ruta estable: %1</translation>
    </message>
    <message>
        <source>USB  no FTDI chip attached</source>
        <translation>USB  ningún chip FTDI conectado</translation>
    </message>
    <message>
        <source>USB  no driver library: %1</source>
        <translation>USB  sin biblioteca de controlador: %1</translation>
    </message>
    <message>
        <source>USB  driver: %1</source>
        <translation>USB  controlador: %1</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (a folder)</source>
        <translation>--port %1 no es un dispositivo serie (una carpeta)</translation>
    </message>
    <message>
        <source>--port %1 is not a serial device (not a character device)</source>
        <translation>--port %1 no es un dispositivo serie (no es un dispositivo de caracteres)</translation>
    </message>
    <message>
        <source>--port %1 and --port %2 are the same device %3; one machine per port</source>
        <translation>--port %1 y --port %2 son el mismo dispositivo %3; una máquina por puerto</translation>
    </message>
    <message>
        <source>--port %1 is named twice; one machine per port</source>
        <translation>--port %1 se nombra dos veces; una máquina por puerto</translation>
    </message>
    <message>
        <source>--port usb cannot go with another USB port; name each chip by usb:SERIAL or usb@PATH</source>
        <translation>--port usb no puede ir con otro puerto USB; nombre cada chip con usb:SERIAL o usb@PATH</translation>
    </message>
    <message>
        <source>%1 is "%2": </source>
        <translation>%1 es «%2»: </translation>
    </message>
    <message>
        <source>--dry-run goes with a transfer, not with --wait, --list-ports or --history</source>
        <translation>--dry-run va con una transferencia, no con --wait, --list-ports ni --history</translation>
    </message>
    <message>
        <source>--quiet and --verbose do not go together</source>
        <translation>--quiet y --verbose no van juntos</translation>
    </message>
    <message>
        <source>--settle goes with --wait</source>
        <translation>--settle va con --wait</translation>
    </message>
    <message>
        <source>--settle takes a number of seconds from 0 to 60, not "%1"</source>
        <translation>--settle toma un número de segundos de 0 a 60, no «%1»</translation>
    </message>
    <message>
        <source>--list-ports and --wait do not go together</source>
        <translation>--list-ports y --wait no van juntos</translation>
    </message>
    <message>
        <source>--expect-sha256 takes 64 hexadecimal digits, not "%1"</source>
        <translation>--expect-sha256 toma 64 dígitos hexadecimales, no «%1»</translation>
    </message>
    <message>
        <source>--history takes at most one number</source>
        <translation>--history toma como mucho un número</translation>
    </message>
    <message>
        <source>--history takes a number of rows, not "%1"</source>
        <translation>--history toma un número de filas, no «%1»</translation>
    </message>
    <message>
        <source>--list-ports takes no file</source>
        <translation>--list-ports no toma ningún archivo</translation>
    </message>
    <message>
        <source>no firmware file given</source>
        <translation>no se indicó ningún archivo de firmware</translation>
    </message>
    <message>
        <source>%1 %2 of %3 bytes went out; the machine does not have the whole firmware.</source>
        <translation>%1 Se enviaron %2 de %3 bytes; la máquina no tiene el firmware completo.</translation>
    </message>
    <message>
        <source>stopped, %1 of %2 bytes went out</source>
        <translation>detenido, se enviaron %1 de %2 bytes</translation>
    </message>
    <message>
        <source>%1 The machine has the whole firmware and is programming its flash; wait half a minute before turning it off.</source>
        <translation>%1 La máquina tiene el firmware completo y está programando su memoria flash; espere medio minuto antes de apagarla.</translation>
    </message>
    <message>
        <source>stopped in the programming wait</source>
        <translation>detenido durante la espera de programación</translation>
    </message>
    <message>
        <source>several FTDI chips; none named</source>
        <translation>varios chips FTDI; ninguno nombrado</translation>
    </message>
    <message>
        <source>several FTDI chips carry this serial number</source>
        <translation>varios chips FTDI llevan este número de serie</translation>
    </message>
    <message>
        <source>%1 at %2</source>
        <translation>%1 en %2</translation>
    </message>
    <message>
        <source>held by ftdi_sio as %1</source>
        <translation>ocupado por ftdi_sio como %1</translation>
    </message>
    <message>
        <source>--port usb: takes the serial number of an FTDI chip, not "%1"</source>
        <translation>--port usb: toma el número de serie de un chip FTDI, no «%1»</translation>
    </message>
    <message>
        <source>--port usb@ takes the USB path of an FTDI chip as --list-ports shows it (as usb@1-1.2), not "%1"</source>
        <translation>--port usb@ toma la ruta USB de un chip FTDI tal como la muestra --list-ports (como usb@1-1.2), no «%1»</translation>
    </message>
    <message>
        <source>--port takes a device path without control characters</source>
        <translation>--port toma una ruta de dispositivo sin caracteres de control</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH, COM1 to COM9 or a device path (as /dev/ttyUSB0), not "%1"</source>
        <translation>--port toma usb, usb:SERIAL, usb@PATH, COM1 a COM9 o una ruta de dispositivo (como /dev/ttyUSB0), no «%1»</translation>
    </message>
    <message>
        <source>the USB device</source>
        <translation>el dispositivo USB</translation>
    </message>
    <message>
        <source>the USB chip %1</source>
        <translation>el chip USB %1</translation>
    </message>
    <message>
        <source>the USB chip at %1</source>
        <translation>el chip USB en %1</translation>
    </message>
    <message>
        <source>Finished in %1 seconds!</source>
        <translation>¡Terminado en %1 segundos!</translation>
    </message>
    <message>
        <source>Finished in %1 minutes!</source>
        <translation>¡Terminado en %1 minutos!</translation>
    </message>
    <message>
        <source>Numbers of available COM Port:%1</source>
        <translation>Número de puertos COM disponibles:%1</translation>
    </message>
    <message>
        <source>Website: %1</source>
        <translation>Sitio web: %1</translation>
    </message>
    <message>
        <source>a status the library does not document</source>
        <translation>un estado que la biblioteca no documenta</translation>
    </message>
    <message>
        <source>Windows error %1</source>
        <translation>error de Windows %1</translation>
    </message>
    <message>
        <source>it lacks %1</source>
        <translation>le falta %1</translation>
    </message>
    <message>
        <source>libftdi is not to be used</source>
        <translation>no se debe usar libftdi</translation>
    </message>
    <message>
        <source>the USB device %1</source>
        <translation>el dispositivo USB %1</translation>
    </message>
    <message>
        <source>0403:%1 at USB port %2%3</source>
        <translation>0403:%1 en el puerto USB %2%3</translation>
    </message>
    <message>
        <source>, held by ftdi_sio</source>
        <translation>, ocupado por ftdi_sio</translation>
    </message>
    <message>
        <source>FTDI 0403:%1 at USB port %2</source>
        <translation>FTDI 0403:%1 en el puerto USB %2</translation>
    </message>
    <message>
        <source> (it shows as %1)</source>
        <translation> (aparece como %1)</translation>
    </message>
    <message>
        <source>The USB device %1</source>
        <translation>El dispositivo USB %1</translation>
    </message>
    <message>
        <source>The USB device</source>
        <translation>El dispositivo USB</translation>
    </message>
    <message>
        <source>no reason given</source>
        <translation>no se indica el motivo</translation>
    </message>
    <message>
        <source>input/output error</source>
        <translation>error de entrada/salida</translation>
    </message>
    <message>
        <source>access denied</source>
        <translation>acceso denegado</translation>
    </message>
    <message>
        <source>no such device: it may have been unplugged or switched off</source>
        <translation>no existe el dispositivo: puede que se haya desconectado o apagado</translation>
    </message>
    <message>
        <source>the device is busy</source>
        <translation>el dispositivo está ocupado</translation>
    </message>
    <message>
        <source>timed out</source>
        <translation>se agotó el tiempo</translation>
    </message>
    <message>
        <source>the endpoint stalled</source>
        <translation>el punto final se bloqueó</translation>
    </message>
    <message>
        <source>out of memory</source>
        <translation>memoria insuficiente</translation>
    </message>
    <message>
        <source>error %1</source>
        <translation>error %1</translation>
    </message>
    <message>
        <source>The USB device is not open.</source>
        <translation>El dispositivo USB no está abierto.</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi: %2).</source>
        <translation>No se pudo abrir %1 (libftdi: %2).</translation>
    </message>
    <message>
        <source>%1 could not be opened (libftdi error %2: %3).</source>
        <translation>No se pudo abrir %1 (error de libftdi %2: %3).</translation>
    </message>
    <message>
        <source>Reading from %1 failed: %2 (%3).</source>
        <translation>Falló la lectura de %1: %2 (%3).</translation>
    </message>
    <message>
        <source>%1 is open already.</source>
        <translation>%1 ya está abierto.</translation>
    </message>
    <message>
        <source>libftdi could not set up USB access (ftdi_new failed).</source>
        <translation>libftdi no pudo preparar el acceso USB (falló ftdi_new).</translation>
    </message>
    <message>
        <source>The USB devices could not be listed (libftdi error %1: %2).</source>
        <translation>No se pudieron enumerar los dispositivos USB (error de libftdi %1: %2).</translation>
    </message>
    <message>
        <source>FT_Open was called without a place for the handle or with a negative device number.</source>
        <translation>Se llamó a FT_Open sin lugar para el manejador o con un número de dispositivo negativo.</translation>
    </message>
    <message>
        <source>Only %1 FTDI USB device(s) were found; there is no device number %2.</source>
        <translation>Solo se encontraron %1 dispositivo(s) USB FTDI; no hay dispositivo número %2.</translation>
    </message>
    <message>
        <source>FT_OpenEx was called without a place for the handle or without a serial number or location.</source>
        <translation>Se llamó a FT_OpenEx sin lugar para el manejador o sin número de serie ni ubicación.</translation>
    </message>
    <message>
        <source>Resetting %1 failed (libftdi error %2: %3).</source>
        <translation>Falló el reinicio de %1 (error de libftdi %2: %3).</translation>
    </message>
    <message>
        <source>Emptying the receive buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Falló el vaciado del búfer de recepción de %1 (error de libftdi %2: %3).</translation>
    </message>
    <message>
        <source>Emptying the transmit buffer of %1 failed (libftdi error %2: %3).</source>
        <translation>Falló el vaciado del búfer de transmisión de %1 (error de libftdi %2: %3).</translation>
    </message>
    <message>
        <source>FT_GetQueueStatus was called without a place for the count.</source>
        <translation>Se llamó a FT_GetQueueStatus sin lugar para la cuenta.</translation>
    </message>
    <message>
        <source>FT_GetStatus was called without a place for a result.</source>
        <translation>Se llamó a FT_GetStatus sin lugar para un resultado.</translation>
    </message>
    <message>
        <source>FT_Write was called without data or with too much.</source>
        <translation>Se llamó a FT_Write sin datos o con demasiados.</translation>
    </message>
    <message>
        <source>Writing %1 bytes to %2 failed (libftdi error %3: %4).</source>
        <translation>Falló la escritura de %1 bytes en %2 (error de libftdi %3: %4).</translation>
    </message>
    <message>
        <source>Only %1 of %2 bytes were written to %3.</source>
        <translation>Solo se escribieron %1 de %2 bytes en %3.</translation>
    </message>
    <message>
        <source>Closing %1 failed (libftdi error %2: %3); it is closed all the same.</source>
        <translation>Falló el cierre de %1 (error de libftdi %2: %3); se cierra de todos modos.</translation>
    </message>
    <message>
        <source>&amp;Baudrate</source>
        <translation>&amp;Velocidad</translation>
    </message>
    <message>
        <source>&amp;Databits</source>
        <translation>Bits de &amp;datos</translation>
    </message>
    <message>
        <source>&amp;Parity</source>
        <translation>&amp;Paridad</translation>
    </message>
    <message>
        <source>&amp;Stopbits</source>
        <translation>Bits de &amp;parada</translation>
    </message>
    <message>
        <source>Handshaking</source>
        <translation>Control de flujo</translation>
    </message>
    <message>
        <source>19200 bps (default)</source>
        <translation>19200 bps (predeterminado)</translation>
    </message>
    <message>
        <source>8 bits (default)</source>
        <translation>8 bits (predeterminado)</translation>
    </message>
    <message>
        <source>None (default)</source>
        <translation>Ninguna (predeterminado)</translation>
    </message>
    <message>
        <source>Odd</source>
        <translation>Impar</translation>
    </message>
    <message>
        <source>Even</source>
        <translation>Par</translation>
    </message>
    <message>
        <source>Mark</source>
        <translation>Marca</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Espacio</translation>
    </message>
    <message>
        <source>2 (default)</source>
        <translation>2 (predeterminado)</translation>
    </message>
    <message>
        <source>Off</source>
        <translation>Desactivado</translation>
    </message>
    <message>
        <source>Software (XOn/XOff)</source>
        <translation>Software (XOn/XOff)</translation>
    </message>
    <message>
        <source>Hardware (RTS/CTS - default)</source>
        <translation>Hardware (RTS/CTS - predeterminado)</translation>
    </message>
    <message>
        <source>&amp;Load default</source>
        <translation>&amp;Valores predeterminados</translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation>&amp;Cancelar</translation>
    </message>
    <message>
        <source>a FIFO (named pipe)</source>
        <translation>una FIFO (tubería con nombre)</translation>
    </message>
    <message>
        <source>a symbolic link</source>
        <translation>un enlace simbólico</translation>
    </message>
    <message>
        <source>a device</source>
        <translation>un dispositivo</translation>
    </message>
    <message>
        <source>something that is not a file</source>
        <translation>algo que no es un archivo</translation>
    </message>
    <message>
        <source>the port's lock file %1 is not a lock file but %2 of the user %3, which keeps every program from the port; ask that user or an administrator to remove it (sudo rm %1)</source>
        <translation>el archivo de bloqueo %1 del puerto no es un archivo de bloqueo sino %2 del usuario %3, lo que impide a cualquier programa usar el puerto; pida a ese usuario o a un administrador que lo elimine (sudo rm %1)</translation>
    </message>
    <message>
        <source>something was made at the port's lock file name %1 and removed again each time this program tried to take it: another program or user keeps doing so; try again, and if it goes on, ask an administrator to find out who does it</source>
        <translation>algo se creó en el nombre del archivo de bloqueo %1 del puerto y se eliminó de nuevo cada vez que este programa intentó tomarlo: otro programa o usuario lo hace una y otra vez; inténtelo de nuevo y, si continúa, pida a un administrador que averigüe quién lo hace</translation>
    </message>
    <message>
        <source>The lock file %1 names process %2, which has ended: a transfer would remove it. The port was not opened, so that the dry run leaves it as it is.</source>
        <translation>El archivo de bloqueo %1 nombra al proceso %2, que ha terminado: una transferencia lo eliminaría. El puerto no se abrió, para que la prueba en seco lo deje como está.</translation>
    </message>
    <message>
        <source>%1 (process %2)</source>
        <translation>%1 (proceso %2)</translation>
    </message>
    <message>
        <source>the port is held open by %1; close it there first</source>
        <translation>el puerto lo tiene abierto %1; ciérrelo allí primero</translation>
    </message>
    <message>
        <source>Screen readers cannot reach this window: the session bus at %1 did not answer within a second when the program started.</source>
        <translation>Los lectores de pantalla no pueden llegar a esta ventana: el bus de sesión en %1 no respondió en un segundo al iniciarse el programa.</translation>
    </message>
    <message>
        <source>The session bus answers now. Start Flash Firmware again to use it with a screen reader.</source>
        <translation>El bus de sesión responde ahora. Vuelva a iniciar Flash Firmware para usarlo con un lector de pantalla.</translation>
    </message>
    <message>
        <source>Stopped before the USB driver answered.</source>
        <translation>Detenido antes de que el controlador USB respondiera.</translation>
    </message>
    <message>
        <source>Asking the USB driver which FTDI chips are attached...</source>
        <translation>Preguntando al controlador USB qué chips FTDI están conectados...</translation>
    </message>
    <message>
        <source>Nothing started: the machine is still programming its flash memory (%1 s left). Press Send again after that.</source>
        <translation>No se inició nada: la máquina sigue programando su memoria flash (quedan %1 s). Pulse Enviar de nuevo después.</translation>
    </message>
    <message>
        <source>The line settings are fixed for this machine: 19200 bps, 8 data bits, no parity, 2 stop bits, RTS/CTS.</source>
        <translation>Los ajustes de la línea son fijos para esta máquina: 19200 bps, 8 bits de datos, sin paridad, 2 bits de parada, RTS/CTS.</translation>
    </message>
    <message>
        <source>finished</source>
        <translation>terminado</translation>
    </message>
    <message>
        <source>failed</source>
        <translation>fallido</translation>
    </message>
    <message>
        <source>not opened</source>
        <translation>no abierto</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>detenido</translation>
    </message>
    <message>
        <source>%1% of %2 bytes in %3 seconds</source>
        <translation>%1 % de %2 bytes en %3 segundos</translation>
    </message>
    <message>
        <source>Sending... - %1% of %2 bytes in %3 seconds</source>
        <translation>Enviando... - %1 % de %2 bytes en %3 segundos</translation>
    </message>
    <message>
        <source>QVX firmware file (%1) has diffirent size than it should (%2 bytes, when it should be 262404 bytes).</source>
        <translation>El archivo de firmware QVX (%1) no tiene el tamaño previsto (%2 bytes, cuando deberían ser 262404 bytes).</translation>
    </message>
    <message>
        <source>Please make sure that location you've specified is correct. Continue?</source>
        <translation>Compruebe que la ubicación indicada es correcta. ¿Continuar?</translation>
    </message>
    <message>
        <source>Cannot open %1: %2.</source>
        <translation>No se puede abrir %1: %2.</translation>
    </message>
    <message>
        <source>Cannot open %1 (%2): %3.</source>
        <translation>No se puede abrir %1 (%2): %3.</translation>
    </message>
    <message>
        <source>the port does not exist</source>
        <translation>el puerto no existe</translation>
    </message>
    <message>
        <source>no such device (is the adapter plugged in?)</source>
        <translation>no existe tal dispositivo (¿está conectado el adaptador?)</translation>
    </message>
    <message>
        <source>the device does not exist any more (unplugged?). Choose "Scan new COM Ports" and pick the port again</source>
        <translation>el dispositivo ya no existe (¿desconectado?). Elija «Buscar nuevos puertos COM» y vuelva a elegir el puerto</translation>
    </message>
    <message>
        <source>permission denied. Your user needs to be in the group that owns the device, "%1" (usually dialout); log in again after adding it</source>
        <translation>permiso denegado. Su usuario debe pertenecer al grupo propietario del dispositivo, «%1» (normalmente dialout); vuelva a iniciar sesión después de añadirlo</translation>
    </message>
    <message>
        <source>the port is in use by another program</source>
        <translation>el puerto está en uso por otro programa</translation>
    </message>
    <message>
        <source>the port is in use by another program (%1)</source>
        <translation>el puerto está en uso por otro programa (%1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (lock file %1)</source>
        <translation>el puerto está en uso por otro programa (archivo de bloqueo %1)</translation>
    </message>
    <message>
        <source>the port is in use by another program (process %1, lock file %2)</source>
        <translation>el puerto está en uso por otro programa (proceso %1, archivo de bloqueo %2)</translation>
    </message>
    <message>
        <source>the port is in use by %1 (process %2, lock file %3)</source>
        <translation>el puerto está en uso por %1 (proceso %2, archivo de bloqueo %3)</translation>
    </message>
    <message>
        <source>the lock file %1 names no process. Delete it if no program uses the port</source>
        <translation>el archivo de bloqueo %1 no nombra ningún proceso. Elimínelo si ningún programa usa el puerto</translation>
    </message>
    <message>
        <source>the lock file %1 is left from process %2, which has ended, but it belongs to the user %3 and only that user or an administrator may remove it; ask them to remove it (sudo rm %1)</source>
        <translation>el archivo de bloqueo %1 quedó del proceso %2, que ha terminado, pero pertenece al usuario %3 y solo ese usuario o un administrador puede eliminarlo; pídales que lo eliminen (sudo rm %1)</translation>
    </message>
    <message>
        <source>the port number</source>
        <translation>el número de puerto</translation>
    </message>
    <message>
        <source>the device</source>
        <translation>el dispositivo</translation>
    </message>
    <message>
        <source>the line settings</source>
        <translation>los ajustes de línea</translation>
    </message>
    <message>
        <source>Cannot set %1 while %2 is open.</source>
        <translation>No se puede cambiar %1 mientras %2 está abierto.</translation>
    </message>
    <message>
        <source>There is no port number %1.</source>
        <translation>No existe el puerto número %1.</translation>
    </message>
    <message>
        <source>Invalid line settings "%1".</source>
        <translation>Ajustes de línea no válidos «%1».</translation>
    </message>
    <message>
        <source>%1 is already open.</source>
        <translation>%1 ya está abierto.</translation>
    </message>
    <message>
        <source>Cannot set up %1 for %2: %3.</source>
        <translation>No se puede configurar %1 para %2: %3.</translation>
    </message>
    <message>
        <source>%1 is not open.</source>
        <translation>%1 no está abierto.</translation>
    </message>
    <message>
        <source>%1 failed: %2</source>
        <translation>%1 falló: %2</translation>
    </message>
    <message>
        <source>The line to the machine went away: %1 (%2) was unplugged or hung up (%3)</source>
        <translation>La línea con la máquina desapareció: %1 (%2) se desconectó o se colgó (%3)</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes: %2</source>
        <translation>%1 no pudo enviar sus últimos bytes: %2</translation>
    </message>
    <message>
        <source>%1 could not put out its last bytes (error %2)</source>
        <translation>%1 no pudo enviar sus últimos bytes (error %2)</translation>
    </message>
    <message>
        <source>%1 is unplugged!</source>
        <translation>¡%1 está desconectado!</translation>
    </message>
    <message>
        <source>%1 was unplugged. Plug it in again or choose another port.</source>
        <translation>Se desconectó %1. Vuelva a conectarlo o elija otro puerto.</translation>
    </message>
    <message>
        <source>with --list-ports: only the names --port takes, one a line, found without opening any port (with --json, each port's details without "opens")</source>
        <translation>con --list-ports: solo los nombres que acepta --port, uno por línea, encontrados sin abrir ningún puerto (con --json, los detalles de cada puerto sin "opens")</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 (%3) for this station</source>
        <translation>%1 es para esta estación el adaptador del puerto USB %2 (%3)</translation>
    </message>
    <message>
        <source>%1 is the adapter plugged in at %2 for this station</source>
        <translation>%1 es para esta estación el adaptador conectado en %2</translation>
    </message>
    <message>
        <source>%1 is the adapter at USB port %2 for this station</source>
        <translation>%1 es para esta estación el adaptador del puerto USB %2</translation>
    </message>
    <message>
        <source>%1 is %2 for this station (no USB place is known for it)</source>
        <translation>%1 es para esta estación %2 (no se conoce ninguna ubicación USB para él)</translation>
    </message>
    <message>
        <source>%1 is the device that the link %2 leads to, for this station</source>
        <translation>%1 es para esta estación el dispositivo al que lleva el enlace %2</translation>
    </message>
    <message>
        <source>%1 is the built-in port %2 for this station</source>
        <translation>%1 es para esta estación el puerto integrado %2</translation>
    </message>
    <message>
        <source>Place: %1</source>
        <translation>Ubicación: %1</translation>
    </message>
    <message>
        <source>USB port: %1</source>
        <translation>Puerto USB: %1</translation>
    </message>
    <message>
        <source>--names-only goes with --list-ports</source>
        <translation>--names-only va con --list-ports</translation>
    </message>
    <message>
        <source>Find the serial devices behind COM1 to COM9 in &lt;dir&gt; instead of %1. A folder of comN, ttySn or ttyUSBn links to pseudo-terminals lets you try the program without a plotter, away from the computer's own ports. The environment variable %2 does the same; this option wins.</source>
        <translation>Busca los dispositivos serie detrás de COM1 a COM9 en &lt;dir&gt; en lugar de %1. Una carpeta de enlaces comN, ttySn o ttyUSBn a pseudoterminales permite probar el programa sin plóter, lejos de los puertos propios del ordenador. La variable de entorno %2 hace lo mismo; esta opción prevalece.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 names no folder.</source>
        <translation>La carpeta de dispositivos «%1» indicada por %2 no nombra ninguna carpeta.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 does not exist.</source>
        <translation>La carpeta de dispositivos «%1» indicada por %2 no existe.</translation>
    </message>
    <message>
        <source>The device folder "%1" given by %2 is not a folder.</source>
        <translation>La carpeta de dispositivos «%1» indicada por %2 no es una carpeta.</translation>
    </message>
    <message>
        <source>%1 returned %2, %3</source>
        <translation>%1 devolvió %2, %3</translation>
    </message>
    <message>
        <source>vendor 0403, product 6001, 6010, 6011, 6014 or 6015</source>
        <translation>fabricante 0403, producto 6001, 6010, 6011, 6014 o 6015</translation>
    </message>
    <message>
        <source>Sending %1, the file chosen last: a path typed into the field is never sent.</source>
        <translation>Enviando %1, el último archivo elegido: una ruta escrita en el campo nunca se envía.</translation>
    </message>
    <message>
        <source>STARTED</source>
        <translation>INICIO</translation>
    </message>
    <message>
        <source>PROGRAM</source>
        <translation>PROGRAMA</translation>
    </message>
    <message>
        <source>PORT</source>
        <translation>PUERTO</translation>
    </message>
    <message>
        <source>ENDING</source>
        <translation>FINAL</translation>
    </message>
    <message>
        <source>BYTES</source>
        <translation>BYTES</translation>
    </message>
    <message>
        <source>SECONDS</source>
        <translation>SEGUNDOS</translation>
    </message>
    <message>
        <source>SHA256</source>
        <translation>SHA256</translation>
    </message>
    <message>
        <source>DEVICE</source>
        <translation>DISPOSITIVO</translation>
    </message>
    <message>
        <source>FILE</source>
        <translation>ARCHIVO</translation>
    </message>
    <message>
        <source>MESSAGE</source>
        <translation>MENSAJE</translation>
    </message>
    <message>
        <source>Writes a new firmware image into a plotter's flash memory over USB or a serial
port (COM1 to COM9). Stop or Exit end a transfer early.</source>
        <translation>Escribe una nueva imagen de firmware en la memoria flash de un trazador por
USB o por un puerto serie (COM1 a COM9). Detener o Salir terminan una
transferencia antes.</translation>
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
        <translation>Uso: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                        [--yes] [--dry-run] [--expect-sha256 HEX]
                        [-q|--verbose] FILE
     flash-firmware-cli --list-ports [--json]
     flash-firmware-cli --history [N] [--json | --csv]

Escribe la imagen de firmware FILE (262404 bytes) en la memoria flash del
plóter, a través de su chip USB (por defecto) o de un puerto serie a 19200
baudios 8N2, y después espera 21 segundos mientras la máquina programa su
memoria flash. No apague la máquina hasta que el programa diga «Terminado».

Opciones:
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

La SHA-256 de FILE se muestra antes de enviarlo. Un archivo FILE.sha256 a su
lado (tal como lo escribe sha256sum) también se comprueba: un archivo distinto,
o un archivo de sumas de comprobación ilegible, se rechaza. Cada transferencia
que abre un puerto o el dispositivo USB se registra en
%LOCALAPPDATA%\FlashFirmware\history.sqlite; --history --csv
lo exporta para una hoja de cálculo.

Ctrl+C (o Ctrl+Pausa) detiene una transferencia: el bloque en curso se termina,
el puerto se libera y se indica el número de bytes enviados. Cerrar la ventana
de la consola, cerrar la sesión o apagar Windows la detiene igual, y su
resultado se registra antes de que el programa termine. Un lector de la salida
que se va no la detiene: la transferencia sigue hasta su fin, el resultado se
escribe en la salida de errores cuando la salida estándar ya no está, y el
código de salida es el del resultado.

La salida a una tubería o a un archivo está en la página de códigos de la
consola (véase chcp), tal como la leen los comandos de la consola; --json es
siempre UTF-8.

Códigos de salida: 0 terminado, 2 error de uso, 3 archivo rechazado (ausente,
ilegible, de otro tamaño sin --yes, o sin la SHA-256 esperada), 4 no se pudo
abrir el puerto, el dispositivo USB o la biblioteca del controlador, o el chip
USB nombrado no es el único al que corresponde ese nombre, 5 fallo durante la
transferencia, 6 detenido. Con varios puertos: 0 cuando todas las máquinas
terminaron, si no 5 cuando alguna transferencia falló, si no 4 cuando algún
puerto no se pudo abrir, si no 6. Con --wait: 0 cuando ninguna máquina falló, si
no 5; 6 cuando ninguna falló pero alguna se detuvo.
</translation>
    </message>
    <message>
        <source>COMn is Windows' own COM port of that name, from COM1 to COM255 (also written \\.\COMn), as Device Manager shows it. The window lists COM1 to COM9 only: an adapter that Windows numbered COM10 or above is flashed from here (--port COM12), or given a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed).</source>
        <translation>COMn es el propio puerto COM de Windows con ese nombre, de COM1 a COM255 (también escrito \\.\COMn), tal como lo muestra el Administrador de dispositivos. La ventana solo lista COM1 a COM9: un adaptador al que Windows dio el número COM10 o superior se programa desde aquí (--port COM12), o recibe un número de COM1 a COM9 en el Administrador de dispositivos (Propiedades del puerto, Configuración de puerto, Opciones avanzadas; se necesitan derechos de administrador).</translation>
    </message>
    <message>
        <source>--port takes usb, usb:SERIAL, usb@PATH or a COM port from COM1 to COM%2 (also written \\.\COMn), not "%1"</source>
        <translation>--port toma usb, usb:SERIAL, usb@PATH o un puerto COM de COM1 a COM%2 (también escrito \\.\COMn), no «%1»</translation>
    </message>
    <message>
        <source>%1 (Windows error %2)</source>
        <translation>%1 (error de Windows %2)</translation>
    </message>
    <message>
        <source>FTDI's D2XX driver is not installed (%1 is neither beside the program nor in Windows' system folders)</source>
        <translation>El controlador D2XX de FTDI no está instalado (%1 no está ni junto al programa ni en las carpetas del sistema de Windows)</translation>
    </message>
    <message>
        <source>The USB driver library %1 cannot be used: %2. To send over USB, install FTDI's D2XX driver: the D2XX (CDM) driver package from FTDI's web site, https://ftdichip.com/drivers/d2xx-drivers/</source>
        <translation>La biblioteca del controlador USB %1 no se puede usar: %2. Para enviar por USB, instale el controlador D2XX de FTDI: el paquete de controladores D2XX (CDM) del sitio web de FTDI, https://ftdichip.com/drivers/d2xx-drivers/</translation>
    </message>
    <message>
        <source>%1 (%2) is there, but this window lists COM1 to COM9 only. Give it a number from COM1 to COM9 in Device Manager (the port's Properties, Port Settings, Advanced; administrator rights needed), or flash it with the command line: flash-firmware-cli --port %1 FILE</source>
        <translation>%1 (%2) está presente, pero esta ventana solo lista COM1 a COM9. Asígnele un número de COM1 a COM9 en el Administrador de dispositivos (Propiedades del puerto, Configuración de puerto, Opciones avanzadas; se necesitan derechos de administrador), o prográmelo con la línea de comandos: flash-firmware-cli --port %1 ARCHIVO</translation>
    </message>
    <message>
        <source>with --history: the rows as CSV for a spreadsheet, with a header row (every row unless N is given)</source>
        <translation>con --history: las filas en CSV para una hoja de cálculo, con una fila de cabecera (todas las filas si no se indica N)</translation>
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
        <translation>Uso: flash-firmware-cli [--port PORT]... [--wait [--settle S]] [--json]
                        [--yes] [--dry-run] [--expect-sha256 HEX]
                        [-q|--verbose] [--device-dir DIR] FILE
     flash-firmware-cli --list-ports [--json] [--device-dir DIR]
     flash-firmware-cli --history [N] [--json | --csv]

Escribe la imagen de firmware FILE (262404 bytes) en la memoria flash del
plóter, a través de su chip USB (por defecto) o de un puerto serie a 19200
baudios 8N2, y después espera 21 segundos mientras la máquina programa su
memoria flash. No apague la máquina hasta que el programa diga «Terminado».

Opciones:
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

La SHA-256 de FILE se muestra antes de enviarlo. Un archivo FILE.sha256 a su
lado (tal como lo escribe sha256sum) también se comprueba: un archivo que
difiere, o un archivo de suma que no se puede leer, se rechaza. Cada
transferencia que abre un puerto o el dispositivo USB se registra en
$XDG_STATE_HOME/flash-firmware/history.sqlite (por defecto
~/.local/state/flash-firmware/history.sqlite); --history --csv
lo exporta para una hoja de cálculo.

Ctrl+C (o SIGTERM) detiene una transferencia: el bloque en curso se termina, el
puerto se libera y se indica el número de bytes enviados. Un terminal cerrado
(SIGHUP) o un lector de la salida que se va no la detiene: la transferencia
sigue hasta su fin, el resultado se escribe en la salida de errores cuando la
salida estándar ya no está, y el código de salida es el del resultado.

Códigos de salida: 0 terminado, 2 error de uso, 3 archivo rechazado (ausente,
ilegible, de otro tamaño sin --yes, o sin la SHA-256 esperada), 4 no se pudo
abrir el puerto, el dispositivo USB o la biblioteca del controlador, o el chip
USB nombrado no es el único al que corresponde ese nombre, 5 fallo durante la
transferencia, 6 detenido. Con varios puertos: 0 cuando todas las máquinas
terminaron, si no 5 cuando alguna transferencia falló, si no 4 cuando algún
puerto no se pudo abrir, si no 6. Con --wait: 0 cuando ninguna máquina falló, si
no 5; 6 cuando ninguna falló pero alguna se detuvo.
</translation>
    </message>
    <message>
        <source>--csv goes with --history</source>
        <translation>--csv va con --history</translation>
    </message>
    <message>
        <source>--csv and --json do not go together</source>
        <translation>--csv y --json no van juntos</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be written now (%2); its rows wait and are written when it can be. Flashing goes on.</source>
        <translation>El historial de flasheo %1 no se puede escribir ahora (%2); sus filas esperan y se escriben cuando se pueda. El flasheo continúa.</translation>
    </message>
    <message>
        <source>another program holds it locked</source>
        <translation>otro programa lo tiene bloqueado</translation>
    </message>
    <message>
        <source>the disk is full</source>
        <translation>el disco está lleno</translation>
    </message>
    <message>
        <source>it or its folder may not be written</source>
        <translation>no se puede escribir en él o en su carpeta</translation>
    </message>
    <message>
        <source>the fleet database (a libpq connection string or URI; default: FLASH_FIRMWARE_FLEET) to which every row of the flash history also goes; with --history alone: print the fleet's last rows with their station</source>
        <translation>la base de datos de la flota (una cadena de conexión de libpq o una URI; por omisión: FLASH_FIRMWARE_FLEET), a la que también va cada fila del historial; con --history solo: muestra las últimas filas de la flota con su puesto</translation>
    </message>
    <message>
        <source>with --history --fleet: only the transfers of the image with this SHA-256 (or of this file's)</source>
        <translation>con --history --fleet: solo las transferencias de la imagen con este SHA-256 (o el de este archivo)</translation>
    </message>
    <message>
        <source>--fleet without a connection string goes with --history</source>
        <translation>--fleet sin cadena de conexión va con --history</translation>
    </message>
    <message>
        <source>--history --fleet needs the fleet database: set FLASH_FIRMWARE_FLEET or give --fleet CONNINFO</source>
        <translation>--history --fleet necesita la base de datos de la flota: defina FLASH_FIRMWARE_FLEET o indique --fleet CONNINFO</translation>
    </message>
    <message>
        <source>--image goes with --history --fleet</source>
        <translation>--image va con --history --fleet</translation>
    </message>
    <message>
        <source>--image takes a SHA-256 (64 hex digits) or an image file; "%1" is neither: %2</source>
        <translation>--image acepta un SHA-256 (64 dígitos hexadecimales) o un archivo de imagen; «%1» no es ninguno de los dos: %2</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no transfer that matches.</source>
        <translation>La base de datos de la flota %1 no contiene ninguna transferencia que coincida.</translation>
    </message>
    <message>
        <source>(libpq's defaults)</source>
        <translation>(valores por omisión de libpq)</translation>
    </message>
    <message>
        <source>The fleet database's connection string cannot be read: %1</source>
        <translation>No se puede leer la cadena de conexión de la base de datos de la flota: %1</translation>
    </message>
    <message>
        <source>The fleet database's connection string holds a password. Put the password in ~/.pgpass (or the file PGPASSFILE names, or a service file) and leave it out of the connection string.</source>
        <translation>La cadena de conexión de la base de datos de la flota contiene una contraseña. Ponga la contraseña en ~/.pgpass (o en el archivo que indica PGPASSFILE, o en un archivo de servicio) y quítela de la cadena de conexión.</translation>
    </message>
    <message>
        <source>Cannot reach the fleet database %1: %2</source>
        <translation>No se puede llegar a la base de datos de la flota %1: %2</translation>
    </message>
    <message>
        <source>The fleet database %1 did not answer within %2 seconds.</source>
        <translation>La base de datos de la flota %1 no respondió en %2 segundos.</translation>
    </message>
    <message>
        <source>The fleet database %1 did not take the rows: %2</source>
        <translation>La base de datos de la flota %1 no aceptó las filas: %2</translation>
    </message>
    <message>
        <source>The flash history %1 cannot be read for the fleet: %2</source>
        <translation>El historial %1 no se puede leer para la flota: %2</translation>
    </message>
    <message>
        <source>One row of this computer waits to go to the fleet database, since %1.</source>
        <translation>Una fila de este ordenador espera para ir a la base de datos de la flota, desde %1.</translation>
    </message>
    <message>
        <source>%1 rows of this computer wait to go to the fleet database, since %2.</source>
        <translation>%1 filas de este ordenador esperan para ir a la base de datos de la flota, desde %2.</translation>
    </message>
    <message>
        <source>--image goes with --history</source>
        <translation>--image va con --history</translation>
    </message>
    <message>
        <source>Show the flashes of</source>
        <translation>Mostrar las grabaciones de</translation>
    </message>
    <message>
        <source>This computer</source>
        <translation>Este ordenador</translation>
    </message>
    <message>
        <source>All stations</source>
        <translation>Todas las estaciones</translation>
    </message>
    <message>
        <source>Station</source>
        <translation>Estación</translation>
    </message>
    <message>
        <source>Reading the fleet database %1...</source>
        <translation>Leyendo la base de datos de la flota %1...</translation>
    </message>
    <message>
        <source>Every station's flashes in the fleet database %1 (%2 rows)</source>
        <translation>Las grabaciones de todas las estaciones en la base de datos de la flota %1 (%2 filas)</translation>
    </message>
    <message>
        <source>The first %2 rows in this order of the fleet database %1; the filter or another order shows others.</source>
        <translation>Las primeras %2 filas en este orden de la base de datos de la flota %1; el filtro u otro orden muestra otras.</translation>
    </message>
    <message>
        <source>The fleet database %1 holds no flash yet.</source>
        <translation>La base de datos de la flota %1 aún no contiene ninguna grabación.</translation>
    </message>
    <message>
        <source>No flash in the fleet database %1 matches the filter.</source>
        <translation>Ninguna grabación de la base de datos de la flota %1 coincide con el filtro.</translation>
    </message>
    <message>
        <source>1 row waits for the fleet since %1</source>
        <translation>1 fila espera a la flota desde %1</translation>
    </message>
    <message>
        <source>%1 rows wait for the fleet since %2</source>
        <translation>%1 filas esperan a la flota desde %2</translation>
    </message>
<message>
        <source>with --history (and --fleet): only the transfers whose file, port, ending or device holds TEXT, whatever its case</source>
        <translation>con --history (y --fleet): solo las transferencias cuyo archivo, puerto, final o dispositivo contiene TEXT, sin distinguir mayúsculas</translation>
    </message>
    <message>
        <source>--filter goes with --history</source>
        <translation>--filter va con --history</translation>
    </message>
    <message>
        <source>No transfer in %1 holds "%2" in its file, port, ending or device.</source>
        <translation>Ninguna transferencia en %1 contiene «%2» en su archivo, puerto, final o dispositivo.</translation>
    </message>
</context>
</TS>
