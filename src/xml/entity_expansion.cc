/*
 * Measures what an entity expands to by walking its content, adding one for each plain byte and,
 * by recursion, the size of each entity referred to. All calls on one object share the map of
 * sizes, so an entity reached by many paths is walked once. The map is keyed by address alone,
 * which ties an object to one document.
 */
#include "xml/entity_expansion.h"

#include <libxml/entities.h>

#include <algorithm>
#include <climits>
#include <string>

namespace quorvane {
namespace {

// Entities nest no deeper than the parser expands them.
constexpr int kDeepestNesting = 1100;

// The loop stops once a sum reaches this, and one step adds at most this much, so no sum passes
// twice this value and the addition cannot wrap.
constexpr unsigned long long kSaturated = ULLONG_MAX / 4;

// Whether `c` ends the name of a reference (or shows there is none).
bool EndsReferenceName(xmlChar c) {
  switch (c) {
    case 0: case ';': case '&': case '<': case '"': case '\'': case ' ': case '\t': case '\r': case '\n':
      return true;
    default:
      return false;
  }
}

}  // namespace

unsigned long long EntityExpansion::SizeOf(xmlDocPtr document, xmlEntityPtr entity) {
  return SizeOf(document, entity, 0);
}

unsigned long long EntityExpansion::SizeOf(xmlDocPtr document, xmlEntityPtr entity, int nesting) {
  if (entity == nullptr || entity->content == nullptr || nesting > kDeepestNesting) return 0;
  if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return 1;
  if (const auto known = sizes_.find(entity); known != sizes_.end()) return known->second;
  sizes_[entity] = 0;  // while it is measured: a loop
  unsigned long long size = 0;
  std::string name;
  for (const xmlChar* at = entity->content; *at != 0 && size < kSaturated;) {
    const xmlChar* end = at + 1;
    if (*at == '&' && *end != '#') {
      while (!EndsReferenceName(*end)) ++end;
    }
    // Anything but a complete `&name;` counts byte by byte, character references included: with
    // `b` of 3 bytes, `a&b;&#38;` counts 1 + 3 + 5 = 9.
    if (*at != '&' || *end != ';' || end == at + 1) {
      ++size;
      ++at;
      continue;
    }
    name.assign(reinterpret_cast<const char*>(at + 1), static_cast<std::size_t>(end - at - 1));
    size += SizeOf(document, xmlGetDocEntity(document, reinterpret_cast<const xmlChar*>(name.c_str())),
                   nesting + 1);
    at = end + 1;
  }
  size = std::min(size, kSaturated);
  sizes_[entity] = size;
  return size;
}

}  // namespace quorvane
