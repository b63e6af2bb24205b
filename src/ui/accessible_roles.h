#ifndef QUORVANE_UI_ACCESSIBLE_ROLES_H_
#define QUORVANE_UI_ACCESSIBLE_ROLES_H_

namespace quorvane {

// Gives screen readers the roles Qt does not: the program's window is a
// frame (Qt would call it a filler) and its stage line a status bar, which
// a screen reader's "read the status bar" command finds. Idempotent.
void InstallAccessibleRoles();

}  // namespace quorvane

#endif  // QUORVANE_UI_ACCESSIBLE_ROLES_H_
