#include "RemovalTool/ProductInfo.h"
