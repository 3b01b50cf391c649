#pragma once
// e^x and the natural logarithm on SoftExtended, correctly rounded (Extended.h says how far).

#include "SoftExtended.h"

SoftExtended extExp(SoftExtended a);
SoftExtended extLog(SoftExtended a);
