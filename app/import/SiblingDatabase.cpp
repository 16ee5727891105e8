#include "SiblingDatabase.h"
