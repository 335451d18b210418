/*
 * Copies the coordinate, so it outlasts the weakly held location.
 */
#include "ui/map/PinAnnotation.h"

#include "model/ApproxLocation.h"

PinAnnotation::PinAnnotation(const std::shared_ptr<ApproxLocation>& location)
    : _coordinate(location->latitude, location->longitude), _location(location) {}
