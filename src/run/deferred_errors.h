#ifndef QUORVANE_RUN_DEFERRED_ERRORS_H_
#define QUORVANE_RUN_DEFERRED_ERRORS_H_

#include <exception>

namespace quorvane {

// The errors a run's second thread meets while it does steps ahead of their
// turn, kept so that each is raised where a run that did the steps one after
// another would meet it: the export's (its identifiers) first, then the .DAT
// step's (reading the existing file, checking the new fields), then, once the
// new .DAT file is written, the .DIS step's. Each step keeps only its first
// error. Set by one thread, then raised by another after it joined that one.
class DeferredErrors {
 public:
  // Keep the exception being handled for its step, unless one is kept.
  void KeepExportError() noexcept { Keep(export_error_); }
  void KeepDatError() noexcept { Keep(dat_error_); }
  void KeepDisError() noexcept { Keep(dis_error_); }

  // Steps after the export's are not worth doing once it failed.
  bool HasExportError() const noexcept { return export_error_ != nullptr; }

  // Each throws its step's error, if one was kept.
  void RaiseExportErrors() const { Raise(export_error_); }
  void RaiseDatErrors() const { Raise(dat_error_); }
  void RaiseDisErrors() const { Raise(dis_error_); }

 private:
  static void Keep(std::exception_ptr& slot) noexcept {
    if (!slot) slot = std::current_exception();
  }
  static void Raise(const std::exception_ptr& slot) {
    if (slot) std::rethrow_exception(slot);
  }

  std::exception_ptr export_error_;
  std::exception_ptr dat_error_;
  std::exception_ptr dis_error_;
};

}  // namespace quorvane

#endif  // QUORVANE_RUN_DEFERRED_ERRORS_H_
