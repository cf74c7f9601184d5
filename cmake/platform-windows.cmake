# Windows: the Win32 halves (serial ports through CreateFile and
# SetCommState, SetupAPI, power requests, wide command lines, console and
# session events). No udev, no D-Bus, no lock files. Included by
# src/CMakeLists.txt after its targets.

target_sources(flashfw-core PRIVATE
  common/NativePath_win.cpp
  common/OutputQueue_win.cpp
  common/PlatformTexts_win.cpp
  common/RuntimeLibrary_win.cpp
  common/SignalNotifier_win.cpp
  common/Startup_win.cpp
  common/Translations_win.cpp
  desktop/DesktopSession_win.cpp
  firmware/RegularFile_win.cpp
  history/HistoryFolder_win.cpp
  history/OutsideFields_win.cpp
  history/StateFiles_win.cpp
  ports/DeviceFolderOption_win.cpp
  ports/DeviceMonitor_win.cpp
  ports/DeviceNode_win.cpp
  ports/PortNames_win.cpp
  ports/SerialControls_win.cpp
  ports/UsbDevices_win.cpp
  ports/Win32SerialControl.cpp
  transfer/D2xx_win.cpp
  transfer/FtdiBackend_win.cpp
)
target_sources(flashfw-fleet PRIVATE fleet/SocketWait_win.cpp)
target_sources(flashfw PRIVATE app/FileDialog_win.cpp)
target_sources(flashfw-cli PRIVATE cli/Output_win.cpp)

# SetupAPI: the ports as Device Manager names them (PortNames_win.cpp).
target_link_libraries(flashfw-core PUBLIC setupapi)
# libpq built for Windows by scripts/windows.sh, found through
# CMAKE_PREFIX_PATH.
find_path(FLEET_PQ_INCLUDE libpq-fe.h REQUIRED)
find_library(FLEET_PQ_LIBRARY pq REQUIRED)
target_include_directories(flashfw-fleet PRIVATE ${FLEET_PQ_INCLUDE})
target_link_libraries(flashfw-fleet PUBLIC ${FLEET_PQ_LIBRARY} ws2_32)
