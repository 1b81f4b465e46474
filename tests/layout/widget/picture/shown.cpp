// A picture layer that draws: the layout check refuses it.
#include <QLabel>
