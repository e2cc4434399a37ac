#include "floppyio/tests/fd_env.h"
