#pragma once
#include "Settings.h"
