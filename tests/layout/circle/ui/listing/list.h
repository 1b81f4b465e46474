#pragma once
#include "ui/preview/view.h"
