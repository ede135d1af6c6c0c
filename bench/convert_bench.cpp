// Runs one conversion with the engine the manager and the converter use and prints
// its time. Usage: convert_bench KIND TARGET SOURCE OUTPUT-FOLDER [PASSWORD]
// KIND: 0 set, 1 plain, 2 gzip, 3 7z, 4 zip; TARGET: 0 plain SQL, 1 gzip.
#include "conversion/conversion_thread.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc < 5) {
        std::fprintf(stderr, "usage: convert_bench KIND TARGET SOURCE OUTPUT-FOLDER [PASSWORD]\n");
        return 2;
    }
    // The stored codes; the engine's switch refuses any other.
    const auto kind = static_cast<TBackupFormat>(std::atoi(argv[1]));
    const int32_t target = std::atoi(argv[2]);
    std::vector<std::string> passwords;
    if (argc > 5) passwords.push_back(argv[5]);
    bool failed = false;
    THalvoraRecastThread thread(
        argv[4],
        [&failed](const TConvertMessage& m) {
            if (m.code == kConvertLogLine && m.text[0] == '2') {
                failed = true;
                std::fprintf(stderr, "%s\n", m.text.c_str());
            }
        },
        target, passwords, {{argv[3], kind}}, [] { return false; });
    const auto start = std::chrono::steady_clock::now();
    thread.Execute();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%.3f %lld\n", seconds, static_cast<long long>(thread.bytes_done()));
    return failed ? 1 : 0;
}
