#pragma once
// The e-mail report of a job run: decided by the job's mail setting, sent through
// the mail library with the summary as body and, when asked, the job log attached.
#include <string>

#include "mail/postrider_loader.h"

class TtblJob;
class TJobContext;

// Sends (or not) and writes the outcome into the job log; never changes the job status.
void SendJobMail(TJobContext* context, TtblJob& job, const std::string& report_path,
                 const std::string& library_path = TPostriderLibrary::DefaultPath());

// The conversation for one job: a "<default>" subject is replaced in the job, the
// body is built and the stored password decoded. On false `error` holds the failure.
bool send_mail_report(TJobContext* context, TtblJob& job, const std::string& attachment_path, std::string& error,
                      const std::string& library_path = TPostriderLibrary::DefaultPath());

// The summary lines of the body into the thread's mail body list.
void build_mail_body(TJobContext* context, const TtblJob& job);

// "<job name> Job Report (<end time> , <status text>)".
std::string default_mail_subject(const TtblJob& job);
