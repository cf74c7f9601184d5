#pragma once
// The serial side of this system: how a port is reached, and what stands
// in a port's way. Callers outside the ports know only SerialControl and
// SerialObstacles.

#include "ports/PortObstacles.h"
#include "ports/SerialControl.h"

#include <memory>

std::unique_ptr<SerialControl> makeSerialControl(const SerialPlaces &places = {});

// What this system knows to stand in a serial port's way (Linux:
// PortObstacles_linux.cpp); none (null) where it knows no cause beyond the
// port's own refusal.
std::unique_ptr<SerialObstacles> makeSerialObstacles();
