#include "Text.h"
#include "BuildStamp.h"
