// The class library's exception classes.
#pragma once
#include <exception>
#include "AnsiString.h"

// Base of every exception below; what() returns the text of Message, so a handler that catches
// std::exception sees the same message.
class Exception : public std::exception {
public:
    explicit Exception(const AnsiString& message) : Message(message) {}
    const char* what() const noexcept override { return Message.c_str(); }
    AnsiString Message;
};

// Declares an exception class Name derived from Base, whose single constructor passes the message
// up; the semicolon after each use closes the class.
#define CORVANE_EXCEPTION(Name, Base) \
    class Name : public Base { public: explicit Name(const AnsiString& m) : Base(m) {} }

CORVANE_EXCEPTION(EConvertError, Exception);
CORVANE_EXCEPTION(ERangeError, Exception);
CORVANE_EXCEPTION(EListError, Exception);
CORVANE_EXCEPTION(EStringListError, EListError);
CORVANE_EXCEPTION(EStreamError, Exception);
CORVANE_EXCEPTION(EFCreateError, EStreamError);
CORVANE_EXCEPTION(EFOpenError, EStreamError);
CORVANE_EXCEPTION(EReadError, EStreamError);
CORVANE_EXCEPTION(EWriteError, EStreamError);
CORVANE_EXCEPTION(EInOutError, Exception);
CORVANE_EXCEPTION(EOutOfMemory, Exception);
