#pragma once

// What the program relies on in the sibling product's database.
