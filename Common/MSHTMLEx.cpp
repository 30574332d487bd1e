/*
 * Gives TMSHTMLEx its defaulted constructor and destructor, with nothing else done.
 */
#include "MSHTMLEx.h"

TMSHTMLEx::TMSHTMLEx() = default;

TMSHTMLEx::~TMSHTMLEx() = default;
