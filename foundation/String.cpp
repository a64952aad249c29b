// String: storage, construction and the assignment families.
#include "String.h"

namespace Tervalion {

void String::ThrowAllocationError()
{
    throw "ERROR: String can not be allocated.";
}

void String::ThrowPositionError()
{
    throw "ERROR: String position is out of range";
}

void String::ThrowParameterError()
{
    throw "ERROR: String parameter is invalid";
}

}  // namespace Tervalion
