// Answering the questions that unattended jobs wait on: a job that needs
// a new medium (or any other yes/no answer) puts the question into its
// operator-notification record and waits on that record's pipe. The
// operator answers from here: the record gets the answer and the waiting
// job its wake-up byte.
#pragma once

#include <string>
#include <vector>

// One job waiting for an answer on this machine.
struct waiting_question {
    std::string id;        // the notification record, machine:asyncn/name
    std::string job;       // the job's display name, else the record's name
    std::string question;  // what it asks
    std::string yes_text;  // the text of each answer
    std::string no_text;
};

// Every question waiting on this machine, in record order.
std::vector<waiting_question> waiting_questions();

// Answers each waiting question (yes: the medium is ready and the job goes
// on; no: the job gives up) and writes one line per question to out, naming
// the job and the answer or why it could not be given. The number of
// questions answered; failed is set when any answer could not be given.
int acknowledge_all(bool yes, std::string& out, bool& failed);
