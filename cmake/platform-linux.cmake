# Linux: the POSIX halves (file descriptors, signals, dlopen, Qt SerialPort
# over termios, libftdi over libusb) that any Unix could share, and the Linux
# halves (udev, sysfs, /proc, D-Bus through sd-bus and Qt D-Bus, the names
# of Debian's packages). Included by src/CMakeLists.txt after its targets.

target_sources(flashfw-core PRIVATE
  common/NativePath_posix.cpp
  common/OutputQueue_posix.cpp
  common/RuntimeLibrary_posix.cpp
  common/SignalNotifier_posix.cpp
  common/Startup_posix.cpp
  common/Translations_posix.cpp
  firmware/RegularFile_posix.cpp
  history/OutsideFields_posix.cpp
  history/StateFiles_posix.cpp
  ports/DeviceFolderOption_posix.cpp
  ports/DeviceNode_posix.cpp
  ports/PortLock.cpp
  ports/QtSerialControl.cpp
  ports/SerialControls_posix.cpp
  transfer/FtdiBackend_posix.cpp

  common/BusProbe.h
  common/BusProbe_linux.cpp
  common/Buses.cpp
  common/FileTimes_linux.cpp
  common/NonBlockingPipe_linux.cpp
  common/PlatformTexts_linux.cpp
  common/Startup_linux.cpp
  desktop/DBusDesktopSession.cpp
  desktop/DesktopSession_linux.cpp
  history/HistoryFolder_linux.cpp
  ports/DeviceMonitor_linux.cpp
  ports/DeviceProperties.cpp
  ports/HostFacts.h
  ports/HostFacts_linux.cpp
  ports/PortNames_linux.cpp
  ports/PortLock_linux.cpp
  ports/PortObstacles_linux.cpp
  ports/Processes_linux.cpp
  ports/Udev.cpp
  ports/UsbDevices_linux.cpp
  transfer/D2xx_linux.cpp
)
target_sources(flashfw-fleet PRIVATE fleet/SocketWait_posix.cpp)
target_sources(flashfw PRIVATE app/FileDialog_posix.cpp)
target_sources(flashfw-cli PRIVATE cli/Output_posix.cpp)

# sd-bus from libsystemd speaks D-Bus where the program must not wait for a
# bus (see common/BusProbe.h); libudev follows and describes the devices.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBSYSTEMD REQUIRED IMPORTED_TARGET libsystemd)
# GLOBAL: the fleet's library (src/fleet) links it from another directory.
pkg_check_modules(LIBPQ REQUIRED IMPORTED_TARGET GLOBAL libpq)
target_link_libraries(flashfw-core PUBLIC Qt6::SerialPort Qt6::DBus)
target_link_libraries(flashfw-core PRIVATE PkgConfig::LIBSYSTEMD)
target_link_libraries(flashfw-fleet PUBLIC PkgConfig::LIBPQ)
