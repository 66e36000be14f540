// The tools' model of a tune lives with the one image writer.
#pragma once

#include "tools/tune_image/tune_data.h"
