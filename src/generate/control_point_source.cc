#include "generate/control_point_source.h"

#include <string>

#include "io/native_file.h"
#include "records/generation_error.h"

namespace quorvane {

std::vector<ControlPointElement> LoadExportControlPoints(const std::filesystem::path& xml_path) {
  ControlPointDocument document = LoadControlPoints(xml_path);
  const std::string subject = "The XML export '" + PathText(xml_path) + "' ";
  if (!document.failure.empty()) {
    throw GenerationError(kErrorNoControlPoints, subject + document.failure);
  }
  if (document.control_points.empty()) {
    throw GenerationError(kErrorNoControlPoints, subject + "has no ControlPoint elements");
  }
  return std::move(document.control_points);
}

}  // namespace quorvane
