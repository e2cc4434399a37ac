/*
 * Declares the four handlers shared by the registrars and the test.
 */
#pragma once
int HandlerA1();
int HandlerA2();
int HandlerB1();
int HandlerB2();
