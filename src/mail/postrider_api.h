#pragma once
// The exports of the mail library libpostrider.so. Every text is a zero-terminated
// narrow (UTF-8) string; handles are opaque pointers where null means failure;
// int results are 1 for success and 0 for failure. An error buffer holds
// POSTRIDER_ERROR_SIZE bytes and receives a zero-terminated text.

#define POSTRIDER_ERROR_SIZE 512

#ifdef __cplusplus
extern "C" {
#endif

typedef struct postrider_message postrider_message;
typedef struct postrider_sender postrider_sender;

postrider_message* create_mail_message(void);
void free_mail_message(postrider_message* message);
// To and Cc hold addresses separated by "," or ";".
void set_mail_message_header(postrider_message* message, const char* from, const char* to, const char* cc,
                             const char* subject);
void set_mail_message_body(postrider_message* message, const char* body);
int set_mail_message_attachment(postrider_message* message, const char* path, char* error);

postrider_sender* create_mail_sender(void);
void free_mail_sender(postrider_sender* sender);
void set_mail_sender_server(postrider_sender* sender, const char* server, int port);
void set_mail_sender_account_info(postrider_sender* sender, int authentication, int ssl, const char* account,
                                  const char* password);
int mail_sender_connect(postrider_sender* sender, char* error);
int mail_sender_send(postrider_sender* sender, postrider_message* message, char* error);
int mail_sender_disconnect(postrider_sender* sender, char* error);

// Sends one test message with the given settings. authentication is the settings
// editor's index (0 none, 1 and 2 log in); error is an error buffer or null.
int open_mail_test(const char* server, int port, int authentication, int ssl, const char* account, const char* password,
                   const char* to, char* error, const char* from);

typedef postrider_message* (*create_mail_message_t)(void);
typedef void (*free_mail_message_t)(postrider_message*);
typedef void (*set_mail_message_header_t)(postrider_message*, const char*, const char*, const char*, const char*);
typedef void (*set_mail_message_body_t)(postrider_message*, const char*);
typedef int (*set_mail_message_attachment_t)(postrider_message*, const char*, char*);
typedef postrider_sender* (*create_mail_sender_t)(void);
typedef void (*free_mail_sender_t)(postrider_sender*);
typedef void (*set_mail_sender_server_t)(postrider_sender*, const char*, int);
typedef void (*set_mail_sender_account_info_t)(postrider_sender*, int, int, const char*, const char*);
typedef int (*mail_sender_connect_t)(postrider_sender*, char*);
typedef int (*mail_sender_send_t)(postrider_sender*, postrider_message*, char*);
typedef int (*mail_sender_disconnect_t)(postrider_sender*, char*);
typedef int (*open_mail_test_t)(const char*, int, int, int, const char*, const char*, const char*, char*, const char*);

#ifdef __cplusplus
}
#endif
