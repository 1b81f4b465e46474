#include "ui/listing/row.h"
#include "ui/listing/list.h"
