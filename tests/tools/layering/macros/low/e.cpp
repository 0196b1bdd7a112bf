// Makes the header's name by stringizing the macro's argument.
#define LOW_PASTED(x) #x
#include LOW_PASTED(high/b.h)
