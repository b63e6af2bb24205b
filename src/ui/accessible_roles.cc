/*
 * Registers an accessibility factory with Qt that picks a role from a widget's class name.
 */
#include "ui/accessible_roles.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QLatin1StringView>
#include <QWidget>

namespace quorvane {
namespace {

QAccessibleInterface* RoleOf(const QString& class_name, QObject* object) {
  auto* widget = qobject_cast<QWidget*>(object);
  if (widget == nullptr) return nullptr;
  if (class_name == QLatin1StringView("quorvane::MainWindow")) {
    return new QAccessibleWidget(widget, QAccessible::Window);
  }
  if (class_name == QLatin1StringView("quorvane::StageLine")) {
    return new QAccessibleWidget(widget, QAccessible::StatusBar);
  }
  // Null means no answer here, so Qt goes on to its other factories.
  return nullptr;
}

}  // namespace

void InstallAccessibleRoles() {
  // A function-local static is initialised once, so later calls add no second factory.
  static const bool installed = [] {
    QAccessible::installFactory(RoleOf);
    return true;
  }();
  (void)installed;
}

}  // namespace quorvane
