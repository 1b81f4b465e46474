#pragma once

struct QMetaObject;

namespace vexilo {

// Gives the widgets of our own the roles Qt cannot know, matched by class
// (a subclass included), and `window`'s class the role of the window a
// screen reader announces. Once per process; later calls change nothing.
void installAccessibleRoles(const QMetaObject& window);

} // namespace vexilo
