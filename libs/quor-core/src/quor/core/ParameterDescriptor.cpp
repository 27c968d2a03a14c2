#include "quor/core/ParameterDescriptor.h"
