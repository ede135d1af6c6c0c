#pragma once
// The manager's catalogue module as its program holds it: made at start-up,
// where it opens the catalogue (a failure shown), and gone at exit. The windows
// reach the catalogue only through manager/base's functions, never through the
// module's connection or statements.
#include <memory>

class Tdm;

class TManagerCatalog {
public:
    TManagerCatalog();
    ~TManagerCatalog();
    TManagerCatalog(const TManagerCatalog&) = delete;
    TManagerCatalog& operator=(const TManagerCatalog&) = delete;

private:
    std::unique_ptr<Tdm> module_;
};
