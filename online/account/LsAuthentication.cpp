#include "online/account/LsAuthentication.h"
