#pragma once
#include "Site.h"
#include "Text.h"
