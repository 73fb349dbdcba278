// Maps an export's class name to the reader class that interprets its data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "unrealpackage/ut_object.h"

namespace korvane {

using TUTObjectCreator = std::unique_ptr<TUTObject> (*)(TUTPackage* package, int32_t exportIndex);

// Constructs a reader of class T and resets its data.
template <typename T>
std::unique_ptr<TUTObject> CreateUTObject(TUTPackage* package, int32_t exportIndex) {
  auto object = std::make_unique<T>(package, exportIndex);
  object->InitializeData();
  return object;
}

class TUTClassFactory {
 public:
  struct Row {
    std::string ClassName;  // lower-case
    TUTObjectCreator Creator;
  };

  // A name already present keeps its row and gets the new creator.
  void Register(std::string_view className, TUTObjectCreator creator);
  // The creator for a class name (ignoring case); nullptr when not registered.
  TUTObjectCreator Find(std::string_view className) const;
  // A reader for the class name; TUTObject for names not registered.
  std::unique_ptr<TUTObject> Create(std::string_view className, TUTPackage* package,
                                    int32_t exportIndex) const;
  const std::vector<Row>& Rows() const { return rows_; }
  void Clear() { rows_.clear(); }

 private:
  std::vector<Row> rows_;
};

// The table every package uses. Empty until RegisterReaderClasses runs.
TUTClassFactory& UTClassFactory();
// Fills the table with every reader class, in its fixed row order.
void RegisterReaderClasses();

}  // namespace korvane
