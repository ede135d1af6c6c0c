#pragma once
// Reads what the fixture's SMTP listener received, parsed by Python's email
// package so the checks do not trust our own MIME writer.
#include <map>
#include <string>
#include <vector>

namespace halvora::test {

struct ReceivedMail {
    std::string mailFrom;
    std::vector<std::string> rcptTos;
    int port = 0;
    std::map<std::string, std::string> headers;      // From, To, Cc, Subject (decoded)
    std::string body;                                // decoded text of the body part
    std::map<std::string, std::string> attachments;  // file name -> decoded bytes
};

// Every message whose envelope names `recipient`.
std::vector<ReceivedMail> mailsTo(const std::string& recipient);

}  // namespace halvora::test
