#include "FileOpsTestUtil.h"
