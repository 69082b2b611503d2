#include "tests/e2e/InstallFixture.h"
