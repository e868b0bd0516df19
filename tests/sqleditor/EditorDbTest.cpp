// placeholder
#include "TestSupport.h"
