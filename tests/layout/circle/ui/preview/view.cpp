#include "ui/preview/view.h"
#include "ui/listing/row.h"
