#include "ui/qt_settings_store.h"

#include <filesystem>
#include <system_error>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quorvane {
namespace {

constexpr const char* kGroup = "Paths";

QString Key(std::string_view key) {
  return QString::fromUtf8(kGroup) + QLatin1Char('/') +
         QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

}  // namespace

QtSettingsStore::QtSettingsStore(std::unique_ptr<QSettings> settings)
    : settings_(settings ? std::move(settings)
                         : std::make_unique<QSettings>(QSettings::UserScope,
                                                       QStringLiteral("Quorvane"),
                                                       QStringLiteral("quorvane"))),
      // QSettings reads the saved settings as it is made.
      cannot_read_(settings_->status() != QSettings::NoError) {}

std::optional<std::string> QtSettingsStore::Read(std::string_view key) const {
  const QVariant value = settings_->value(Key(key));
  if (!value.isValid()) return std::nullopt;
  return value.toString().toStdString();
}

bool QtSettingsStore::Write(std::string_view key, std::string_view value) {
  settings_->setValue(Key(key),
                      QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
  // The program may end soon after, however it ends.
  settings_->sync();
  return settings_->status() == QSettings::NoError;
}

bool QtSettingsStore::CannotRead() const { return cannot_read_; }

WriteFailure QtSettingsStore::LastWriteFailure() const {
  const QString file = settings_->fileName();
  WriteFailure failure{QDir::toNativeSeparators(file).toStdString(), {}};
#ifdef _WIN32
  // The registry, which has no file to try.
  if (settings_->format() == QSettings::NativeFormat) return failure;
#endif
  // QSettings makes the folder first, then writes the file.
  std::error_code error;
  std::filesystem::create_directories(PathFromUtf8(QFileInfo(file).absolutePath().toStdString()), error);
  if (error) {
    failure.why = error.message();
    return failure;
  }
  // Opened to append, which changes nothing in a file that is there; one
  // that was not is taken away again.
  const bool existed = QFileInfo::exists(file);
  QFile probe(file);
  if (!probe.open(QIODevice::WriteOnly | QIODevice::Append)) {
    failure.why = probe.errorString().toStdString();
  } else if (!existed) {
    probe.remove();
  }
  return failure;
}

}  // namespace quorvane
