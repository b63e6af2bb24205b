#ifndef QUORVANE_XML_ENTITY_EXPANSION_H_
#define QUORVANE_XML_ENTITY_EXPANSION_H_

#include <libxml/tree.h>

#include <unordered_map>

namespace quorvane {

// The bytes of text the entities of one document stand for once every
// reference in them is replaced, for bounding what references expand to
// before the parser expands them. Each entity is measured once. Not
// thread-safe.
class EntityExpansion {
 public:
  // The size of `entity` of `document` expanded (0 for none), saturating
  // far below overflow. A reference to an entity that is not declared, that
  // refers back to itself or that nests deeper than the parser expands
  // counts nothing, the parser refusing it.
  unsigned long long SizeOf(xmlDocPtr document, xmlEntityPtr entity);

 private:
  unsigned long long SizeOf(xmlDocPtr document, xmlEntityPtr entity, int nesting);

  std::unordered_map<const xmlEntity*, unsigned long long> sizes_;
};

}  // namespace quorvane

#endif  // QUORVANE_XML_ENTITY_EXPANSION_H_
