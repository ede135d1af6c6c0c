/*
 * Runs a Python script over the fixture's SMTP spool folder and turns what it prints into
 * ReceivedMail records. The script takes each JSON metadata file that has a matching .eml file and
 * skips messages whose envelope recipients do not include the wanted address, compared
 * case-insensitively. It prints key TAB hex lines, and hex keeps CR, LF, tabs and non-ASCII bytes
 * from breaking the line format. mailsTo splits the output on newlines, unhexes each value into
 * the current record, and pushes that record at each "end".
 */
#include "mail_spool.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace halvora::test {
namespace {

// Prints one record per message: key TAB hex(value) lines, "end" after each.
const char* kParser = R"PY(
import sys, json, email, email.policy, glob, os
want = sys.argv[2].lower()
def hx(b):
    if isinstance(b, str): b = b.encode('utf-8')
    return b.hex()
for meta_path in sorted(glob.glob(os.path.join(sys.argv[1], '*.json'))):
    eml = meta_path[:-5] + '.eml'
    if not os.path.exists(eml): continue
    meta = json.load(open(meta_path))
    if want not in [r.lower() for r in meta['rcpt_tos']]: continue
    msg = email.message_from_bytes(open(eml, 'rb').read(), policy=email.policy.default)
    print('from\t' + hx(meta['mail_from']))
    for r in meta['rcpt_tos']: print('rcpt\t' + hx(r))
    print('port\t' + hx(str(meta['port'])))
    for h in ('From', 'To', 'Cc', 'Subject'):
        if msg[h] is not None: print('h:' + h + '\t' + hx(str(msg[h])))
    body = msg.get_body(preferencelist=('plain',))
    if body is not None: print('body\t' + hx(body.get_payload(decode=True)))
    for part in msg.iter_attachments():
        print('att:' + hx(part.get_filename() or '') + '\t' + hx(part.get_payload(decode=True)))
    print('end')
)PY";

// Turns each pair of hex digits into one byte, so "6869" gives "hi". The i + 1 bound drops a
// trailing odd digit, and a non-hex pair makes std::stoi throw.
std::string unhex(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

}  // namespace

std::vector<ReceivedMail> mailsTo(const std::string& recipient)
{
    std::vector<ReceivedMail> mails;
    // The spool folder and the recipient become the script's sys.argv[1] and sys.argv[2].
    RunResult r = run({"/usr/bin/python3", "-c", kParser, services().smtpSpool, recipient});
    // EXPECT, not ASSERT: a failed script still lets the function return whatever output was
    // parsed.
    EXPECT_EQ(r.exitCode, 0) << r.err;
    ReceivedMail current;
    size_t pos = 0;
    while (pos < r.out.size()) {
        size_t end = r.out.find('\n', pos);
        // A last line with no newline is still read.
        if (end == std::string::npos) end = r.out.size();
        std::string line = r.out.substr(pos, end - pos);
        pos = end + 1;
        // "end" has no tab, so it can never be mistaken for a key line.
        if (line == "end") {
            mails.push_back(current);
            current = ReceivedMail();
            continue;
        }
        size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        std::string key = line.substr(0, tab), value = unhex(line.substr(tab + 1));
        if (key == "from")
            current.mailFrom = value;
        else if (key == "rcpt")
            current.rcptTos.push_back(value);
        else if (key == "port")
            current.port = std::stoi(value);
        else if (key == "body")
            current.body = value;
        else if (key.rfind("h:", 0) == 0)
            current.headers[key.substr(2)] = value;
        else if (key.rfind("att:", 0) == 0)
            current.attachments[unhex(key.substr(4))] = value;
    }
    return mails;
}

}  // namespace halvora::test
