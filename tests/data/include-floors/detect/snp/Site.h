#pragma once
#include "Read.h"
