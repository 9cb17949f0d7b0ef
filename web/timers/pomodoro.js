import { createApp } from 'vue';
import CircularPomodoro from './CircularPomodoro.vue';

createApp(CircularPomodoro).mount('#app');
