#pragma once
// Identifiers of the program's resources, shared by the resource script and the code.
#define IDI_DELVORIN 1
#define IDP_BANNER 101
#define IDP_ABOUT 102
#define IDP_PROGRAM 103
