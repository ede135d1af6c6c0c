/*
 * Owns the catalogue module: made on construction, destroyed with the holder.
 */
#include "manager/base/manager_catalog.h"

#include "manager/base/tdm.h"

TManagerCatalog::TManagerCatalog() : module_(std::make_unique<Tdm>()) {}

// Defined here, where Tdm is complete, as unique_ptr's deleter needs.
TManagerCatalog::~TManagerCatalog() = default;
