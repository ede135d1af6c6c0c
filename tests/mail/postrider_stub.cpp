// A mail library that sends nothing: every send is refused with the words of a
// server that does not relay for the recipient.
#include "mail/postrider_api.h"

#include <cstdlib>
#include <cstring>

struct postrider_message {};
struct postrider_sender {};

postrider_message* create_mail_message(void)
{
#ifdef POSTRIDER_STUB_PARTIAL
    abort();  // the caller must stop at the missing export before any message exists
#endif
    return new postrider_message;
}
void free_mail_message(postrider_message* m) { delete m; }
void set_mail_message_header(postrider_message*, const char*, const char*, const char*, const char*) {}
void set_mail_message_body(postrider_message*, const char*) {}
#ifndef POSTRIDER_STUB_PARTIAL
int set_mail_message_attachment(postrider_message*, const char*, char*) { return 1; }
#endif
postrider_sender* create_mail_sender(void) { return new postrider_sender; }
void free_mail_sender(postrider_sender* s) { delete s; }
void set_mail_sender_server(postrider_sender*, const char*, int) {}
void set_mail_sender_account_info(postrider_sender*, int, int, const char*, const char*) {}
int mail_sender_connect(postrider_sender*, char*) { return 1; }
int mail_sender_send(postrider_sender*, postrider_message*, char* error)
{
    strcpy(error, "RCPT failed: 551 : 551 5.1.1 User NOT local; Please try <FORWARD-PATH>");
    return 0;
}
int mail_sender_disconnect(postrider_sender*, char*) { return 1; }
