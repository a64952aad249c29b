#include "Read.h"
#include "Report.h"
