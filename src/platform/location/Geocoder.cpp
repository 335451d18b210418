/*
 * The completion runs inside the call itself, before it returns.
 */
#include "platform/location/Geocoder.h"

void Geocoder::reverseGeocodeLocation(double, double, Completion completion) { completion({}, notConfiguredError); }
