#include "Support/FileSystem.h"
